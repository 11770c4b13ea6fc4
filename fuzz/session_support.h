#pragma once
// What the two protocol-session targets share: the input split into lines as
// the engine's reader splits them, an output stream that hands every written
// line to a check while the session runs, a small book the engine may use,
// and the run of a session through a front end's loop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "book/book_file.h"
#include "fuzz_support.h"
#include "search/orv.h"
#include "util/input_reader.h"
#include "util/output.h"

namespace orv::fuzz {

// Lines as the reader delivers them: split at LF, a trailing CR removed.
inline std::vector<std::string> inputLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

inline std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t b = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > b) out.emplace_back(line, b, i - b);
  }
  return out;
}

// A stream buffer that calls `onLine` for every complete line written to it
// (on the writing thread, under the engine's output lock) and keeps the text.
class LineObserver : public std::streambuf {
 public:
  explicit LineObserver(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}
  std::vector<std::string> lines;

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      lines.push_back(pending_);
      onLine_(pending_);
      pending_.clear();
    } else {
      pending_ += static_cast<char>(c);
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) overflow(static_cast<unsigned char>(s[i]));
    return n;
  }

 private:
  std::function<void(const std::string&)> onLine_;
  std::string pending_;
};

// A small book in Orv's format over the start position and the positions one
// move from it (weights from the move order), written once to the scratch
// directory; its path.
inline std::string smallBook() {
  static const std::string path = [] {
    Chessboard& cb = sharedBoard();
    cb.reset();
    std::vector<bookfile::Position> positions;
    auto add = [&] {
      bookfile::Position p;
      p.key = cb.getHashKey();
      int weight = 1;
      for (Move* m : cb.legalMoves()) {
        Move copy = *m;
        copy.score = static_cast<float>(weight++ % 5);
        p.moves.push_back(copy);
      }
      positions.push_back(p);
    };
    add();
    for (Move* m : cb.legalMoves()) {
      cb.doMove(m);
      add();
      cb.undoMove();
    }
    const std::vector<uint8_t> image = bookfile::encode(positions);
    const std::string file = scratchDir() + "/small-book.bin";
    writeFile(file, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    return file;
  }();
  return path;
}

// Runs one session: `text` through a new engine (a small table, the small
// book when `useBook`, book draws seeded by `seed` so that a replay draws
// the same moves, searches cut at `nodeLimit` nodes when it is above 0) and
// the front end that `loop` builds and runs on the board, with everything
// the engine prints going to `observer`. Returns the loop's exit status.
inline int runSession(Chessboard& cb, const std::string& text, bool useBook, uint32_t seed, int64_t nodeLimit,
                      std::streambuf& observer,
                      const std::function<int(Orv& engine, InputReader& reader)>& loop) {
  Settings conf;
  conf.hashsize = 4096;
  conf.useBook = useBook;
  conf.book = smallBook();
  cb.reset();
  std::ostream out(&observer);
  std::ostringstream err;
  setOutputStreams(&out, &err);
  int status = 0;
  {
    Orv engine(conf);
    engine.generator.seed(seed);
    if (nodeLimit > 0) engine.nodeLimit = nodeLimit;
    std::istringstream in(text);
    InputReader reader(in);
    status = loop(engine, reader);
  }
  silenceOutput();
  return status;
}

}  // namespace orv::fuzz
