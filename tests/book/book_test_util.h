#pragma once
// Helpers shared by the opening-book tests: temporary files, captured output,
// moves by their squares and small hand-made books.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "book/book_file.h"
#include "util/output.h"

namespace orv::booktest {

// A file path in a fresh directory of its own, removed with the object.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("orv-book-" + std::string(info ? info->name() : "test") + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TempDir() { std::filesystem::remove_all(dir); }
  [[nodiscard]] std::string file(const std::string& name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Collects everything printed while it lives.
class CapturedOutput {
 public:
  CapturedOutput() { setOutputStreams(&out, &err); }
  ~CapturedOutput() { setOutputStreams(nullptr, nullptr); }
  std::ostringstream out, err;
};

// The board's legal move with these squares ("e2e4", "e7e8q"); null if none.
inline Move* legalMove(Chessboard& cb, const std::string& text) {
  const int ocol = text[0] - 'a' + 2, orow = text[1] - '1' + 2;
  const int dcol = text[2] - 'a' + 2, drow = text[3] - '1' + 2;
  const char promotion = text.size() > 4 ? text[4] : ' ';
  for (Move* m : cb.legalMoves()) {
    if (m->orow != orow || m->ocol != ocol || m->drow != drow || m->dcol != dcol) continue;
    if (m->promote && std::tolower(static_cast<unsigned char>(m->promotion)) != promotion) continue;
    return m;
  }
  return nullptr;
}

// Plays moves given as "e2e4 e7e5 ..."; fails the test on an illegal one.
inline void play(Chessboard& cb, const std::string& moves) {
  std::istringstream in(moves);
  std::string text;
  while (in >> text) {
    Move* m = legalMove(cb, text);
    ASSERT_NE(m, nullptr) << text << " is not legal after " << cb.movenr - 1 << " plies";
    cb.doMove(m);
  }
}

// A book position holding copies of the given board moves with weights.
inline bookfile::Position bookPosition(int64_t key, const std::vector<std::pair<Move*, float>>& moves) {
  bookfile::Position p;
  p.key = key;
  for (const auto& [m, weight] : moves) {
    Move copy = *m;
    copy.score = weight;
    p.moves.push_back(copy);
  }
  return p;
}

}  // namespace orv::booktest
