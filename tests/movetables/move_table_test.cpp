// The computed moves, the lookups, and the loader's refusal of damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "hashing/zobrist.h"
#include "movetables/move_table.h"
#include "movetables/move_table_file.h"
#include "util/output.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Captures standard output and error for the life of the object.
struct Captured {
  std::ostringstream out, err;
  Captured() { setOutputStreams(&out, &err); }
  ~Captured() { setOutputStreams(nullptr, nullptr); }
};

bool same(const Move* m, int orow, int ocol, int drow, int dcol, char piece, char capture, char promotion) {
  return m && m->orow == orow && m->ocol == ocol && m->drow == drow && m->dcol == dcol && m->piece == piece &&
         m->capture == capture && m->promotion == promotion;
}

TEST(MoveTable, ComputedMovesAndLookups) {
  Captured io;
  MoveTable t(ORV_RUN_DIR);
  EXPECT_TRUE(same(t.wEnPassant[0][1], 6, 2, 7, 3, 'p', 'P', '.'));
  EXPECT_TRUE(t.wEnPassant[0][1]->enpassant);
  EXPECT_EQ(t.wEnPassant[0][0], nullptr);
  EXPECT_EQ(t.wEnPassant[0][2], nullptr);
  for (int c = 2; c <= 9; ++c) EXPECT_NE(t.wDoubleAdvancePawnMoves[c], nullptr);
  EXPECT_EQ(t.wDoubleAdvancePawnMoves[0], nullptr);
  EXPECT_EQ(t.wDoubleAdvancePawnMoves[1], nullptr);
  EXPECT_TRUE(same(t.wpcmoves[squareNumber(3, 2)][squareNumber(4, 3)][4], 3, 2, 4, 3, 'p', 'P', ' '));
  int capturesFromA2 = 0;
  for (int to = 0; to < 64; ++to)
    for (int k = 0; k < 5; ++k) capturesFromA2 += t.wpcmoves[squareNumber(3, 2)][to][k] != nullptr;
  EXPECT_EQ(capturesFromA2, 5);

  EXPECT_EQ(t.getPawnMove(3, 4, 5, 4, 'p', '.', '.'), t.wDoubleAdvancePawnMoves[4]);
  EXPECT_EQ(t.getPawnMove(3, 4, 4, 4, 'p', '.', '.'), t.wNormalPawnMoves[3][4]);
  EXPECT_EQ(t.getPawnMove(8, 4, 9, 5, 'p', 'R', 'n'), t.wPromotions[2][3][2][2]);
  EXPECT_TRUE(same(t.wPromotions[2][3][2][2], 8, 4, 9, 5, 'p', 'R', 'n'));
  EXPECT_TRUE(same(t.getMove(2, 3, 4, 4, 'n', '.'), 2, 3, 4, 4, 'n', '.', ' '));
  EXPECT_TRUE(same(t.getMove(2, 3, 4, 4, 'n', 'Q'), 2, 3, 4, 4, 'n', 'Q', ' '));
  EXPECT_EQ(t.getMove(2, 3, 5, 3, 'n', '.'), nullptr);
  EXPECT_TRUE(io.out.str().empty());
  EXPECT_TRUE(same(t.getCastle(false, false), 9, 6, 9, 4, 'K', '.', ' '));
  EXPECT_TRUE(t.getCastle(false, false)->castle);
  EXPECT_TRUE(same(t.getEnPassant(true, 5, 6), 6, 5, 7, 6, 'p', 'P', '.'));
  EXPECT_EQ(t.getEnPassant(true, 5, 8), nullptr);

  EXPECT_EQ(t.getPawnMove(8, 4, 9, 4, 'p', '.', ' '), nullptr);
  EXPECT_EQ(t.getMove(2, 3, 4, 4, 'n', 'K'), nullptr);
  EXPECT_EQ(io.out.str(),
            "ERROR i MoveTable: out of switch in getPawnMove! p .\n"
            "ERROR in MoveTable: out of switch! Piece:n capt: K orow: 2 ocol: 3 drow: 4 dcol: 4\n");
}

class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orv-tables-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& spec : movefile::FILES) fs::copy_file(fs::path(ORV_RUN_DIR) / spec.name, dir / spec.name, fs::copy_options::overwrite_existing);
    original = read("wnmoves.bin");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<char> read(const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const char* name, const std::vector<char>& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Loads all ten files; returns standard output.
  std::string load(int* knightMoves = nullptr) {
    Captured io;
    MoveTable t(dir.string());
    if (knightMoves) {
      *knightMoves = 0;
      for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
          *knightMoves += t.wnmoves[a][b] != nullptr;
          for (int k = 0; k < 5; ++k) *knightMoves += t.wncmoves[a][b][k] != nullptr;
        }
      EXPECT_EQ(t.bnmoves[squareNumber(9, 3)][squareNumber(7, 4)] != nullptr, true) << "other files load";
    }
    return io.out.str();
  }
  fs::path dir;
  std::vector<char> original;
};

TEST_F(DamagedFiles, MissingFileLeavesItsTablesEmpty) {
  fs::remove(dir / "wnmoves.bin");
  int knightMoves = -1;
  EXPECT_EQ(load(&knightMoves), "ERROR: could not read wnmoves.bin\n");
  EXPECT_EQ(knightMoves, 0);
}

TEST_F(DamagedFiles, IntactFilesLoadSilently) {
  int knightMoves = -1;
  EXPECT_EQ(load(&knightMoves), "");
  EXPECT_EQ(knightMoves, 1964);
}

TEST_F(DamagedFiles, TruncationsForeignBytesAndGarbageRecordsAreRefused) {
  std::mt19937 rng(20261213);
  std::vector<std::vector<char>> variants;
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{15}, std::size_t{16}, original.size() / 2, original.size() - 1})
    variants.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
  std::vector<char> foreign(original.size());
  for (char& c : foreign) c = static_cast<char>(rng());
  variants.push_back(foreign);
  for (int trial = 0; trial < 40; ++trial) {
    // A valid header with garbage in one record field.
    std::vector<char> v = original;
    const std::size_t record = rng() % 1964;
    v[movefile::HEADER_SIZE + record * movefile::RECORD_SIZE + rng() % movefile::RECORD_SIZE] = static_cast<char>(rng());
    variants.push_back(v);
  }
  std::vector<char> wrongCount = original;
  wrongCount[12] = static_cast<char>(0xFF);
  variants.push_back(wrongCount);
  for (const auto& v : variants) {
    write("wnmoves.bin", v);
    const std::string out = load();
    // Either the bytes still spell a valid file (a random byte can land on a
    // legal value) or the file is abandoned with its one line; never a crash.
    EXPECT_TRUE(out.empty() || out == "ERROR: could not read wnmoves.bin\n") << out;
    if (v.size() != original.size()) {
      EXPECT_EQ(out, "ERROR: could not read wnmoves.bin\n");
    }
  }
}

TEST(MoveTableFile, RecordCounts) {
  for (const auto& spec : movefile::FILES) EXPECT_EQ(static_cast<int>(movefile::recordsFor(spec.piece).size()), spec.records) << spec.name;
}

}  // namespace
}  // namespace orv
