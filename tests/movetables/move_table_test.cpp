// The computed moves, the lookups, and the loader's refusal of damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>

#include "board/chessboard.h"
#include "board/perft.h"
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

// Move numbers name moves across boards (a table shared by threads stores
// them): every move, computed or read from a file, has its own.
TEST(MoveTable, EveryMoveHasItsOwnNumber) {
  Captured io;
  MoveTable t(ORV_RUN_DIR);
  ASSERT_TRUE(t.allTablesRead());
  std::size_t index = 0;
  for (const Move& m : t.allMoves()) {
    ASSERT_EQ(m.id, index) << "move " << index << " of " << t.allMoves().size();
    ASSERT_EQ(t.byId(m.id), &m);
    ++index;
  }
  // Read moves, not only computed ones: a knight's and a queen's capture.
  const Move* knight = t.getMove(2, 3, 4, 4, 'n', 'Q');
  const Move* queen = t.getMove(2, 5, 6, 5, 'q', 'P');
  ASSERT_NE(knight, nullptr);
  ASSERT_NE(queen, nullptr);
  EXPECT_EQ(t.byId(knight->id), knight);
  EXPECT_EQ(t.byId(queen->id), queen);
  EXPECT_NE(knight->id, queen->id);
}

// Positions whose generation reaches every piece's tables: quiet moves,
// captures, castling, en passant, promotions, checks and pins.
const char* const GENERATION_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
};

TEST(MoveTable, AnInMemoryCopyHasTheSameNumbersInRecordsOfItsOwn) {
  Captured io;
  Chessboard original(ORV_RUN_DIR);
  ASSERT_TRUE(original.movetable.allTablesRead());
  Chessboard copy(original.movetable);
  const MoveTable& t = original.movetable;
  MoveTable& c = copy.movetable;
  EXPECT_TRUE(c.allTablesRead());
  ASSERT_EQ(c.allMoves().size(), t.allMoves().size());
  for (const Move& m : t.allMoves()) {
    const Move* n = c.byId(m.id);
    ASSERT_NE(n, &m);
    ASSERT_EQ(n->id, m.id);
    ASSERT_TRUE(same(n, m.orow, m.ocol, m.drow, m.dcol, m.piece, m.capture, m.promotion)) << m.id;
    ASSERT_EQ(n->enpassant, m.enpassant);
    ASSERT_EQ(n->promote, m.promote);
    ASSERT_EQ(n->castle, m.castle);
  }
  // Both boards generate the same moves, in the same order, each from its
  // own table, and a score written on one board's move stays there.
  for (const char* fen : GENERATION_POSITIONS) {
    ASSERT_TRUE(original.setPosition(fen)) << fen;
    ASSERT_TRUE(copy.setPosition(fen)) << fen;
    const std::vector<Move*> a = original.legalMoves(), b = copy.legalMoves();
    ASSERT_EQ(a.size(), b.size()) << fen;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(b[i]->id, a[i]->id) << fen;
      EXPECT_EQ(b[i], c.byId(a[i]->id)) << fen;
    }
    EXPECT_EQ(perft(copy, 3), perft(original, 3)) << fen;
  }
  const float before = t.allMoves().front().score;
  c.byId(0)->score = before + 1.0f;
  EXPECT_EQ(t.allMoves().front().score, before);
  EXPECT_EQ(io.out.str(), "");
}

std::vector<char> concat(std::vector<char> a, const std::vector<char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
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
  static char* record(std::vector<char>& bytes, std::size_t i) {
    return bytes.data() + movefile::HEADER_SIZE + i * movefile::RECORD_SIZE;
  }
  // Builds a board over the directory, then generates moves on it in every
  // form (a missing move must simply not be generated); returns standard
  // output. knightMoves: the white knight's stored moves; allRead: whether
  // the table counts every file as read whole.
  std::string load(int* knightMoves = nullptr, bool* allRead = nullptr) {
    Captured io;
    Chessboard b(dir.string());
    const MoveTable& t = b.movetable;
    if (knightMoves) {
      *knightMoves = 0;
      for (int a = 0; a < 64; ++a)
        for (int c = 0; c < 64; ++c) {
          *knightMoves += t.wnmoves[a][c] != nullptr;
          for (int k = 0; k < 5; ++k) *knightMoves += t.wncmoves[a][c][k] != nullptr;
        }
      EXPECT_EQ(t.bnmoves[squareNumber(9, 3)][squareNumber(7, 4)] != nullptr, true) << "other files load";
    }
    if (allRead) *allRead = t.allTablesRead();
    for (const char* fen : GENERATION_POSITIONS) {
      EXPECT_TRUE(b.setPosition(fen)) << fen;
      perft(b, 3);
      for (Move* m : b.legalMoves()) EXPECT_TRUE(b.isLegalMove(m));
      Move* list[256];
      b.goodCaptures(list);
      b.checkMate();
    }
    return io.out.str();
  }
  fs::path dir;
  std::vector<char> original;
};

TEST_F(DamagedFiles, MissingFileLeavesItsTablesEmpty) {
  fs::remove(dir / "wnmoves.bin");
  int knightMoves = -1;
  bool allRead = true;
  EXPECT_EQ(load(&knightMoves, &allRead), "ERROR: could not read wnmoves.bin\n");
  EXPECT_EQ(knightMoves, 0);
  EXPECT_FALSE(allRead);
  // The missing moves are not generated; everything else is.
  Captured io;
  Chessboard b(dir.string());
  EXPECT_EQ(b.legalMoves().size(), 16u);
  EXPECT_EQ(perft(b, 2), 16u * 20u);
}

TEST_F(DamagedFiles, EachMissingFileLeavesGenerationWhole) {
  for (const auto& spec : movefile::FILES) {
    const std::vector<char> bytes = read(spec.name);
    fs::remove(dir / spec.name);
    bool allRead = true;
    EXPECT_EQ(load(nullptr, &allRead), std::string("ERROR: could not read ") + spec.name + "\n");
    EXPECT_FALSE(allRead) << spec.name;
    write(spec.name, bytes);
  }
}

TEST_F(DamagedFiles, ACopyInMemoryNeedsNoFiles) {
  Captured io;
  Chessboard b(dir.string());
  ASSERT_TRUE(b.movetable.allTablesRead());
  fs::remove_all(dir);
  Chessboard copy(b.movetable);
  EXPECT_TRUE(copy.movetable.allTablesRead());
  EXPECT_EQ(perft(copy, 3), 8902u);
  EXPECT_EQ(io.out.str() + io.err.str(), "");
}

TEST_F(DamagedFiles, IntactFilesLoadSilently) {
  int knightMoves = -1;
  bool allRead = false;
  EXPECT_EQ(load(&knightMoves, &allRead), "");
  EXPECT_EQ(knightMoves, 1964);
  EXPECT_TRUE(allRead);
}

// Records that are each a valid move but together leave a cell empty: the
// file is refused whole, as a damaged one is.
TEST_F(DamagedFiles, RecordsThatLeaveAMoveOutAreRefused) {
  std::size_t lastRankBishopCapture = 0;
  for (std::size_t i = 0; i < 1964; ++i) {
    const char* r = record(original, i);
    if (r[2] == 9 && r[5] == 'B') lastRankBishopCapture = i;
  }
  ASSERT_NE(lastRankBishopCapture, 0u);
  struct Case {
    const char* what;
    std::size_t index;
    std::function<void(char*)> change;
  } cases[] = {
      {"one record repeated over another", 0, [this](char* r) { std::memcpy(r, record(original, 1), movefile::RECORD_SIZE); }},
      {"a king capture instead of a quiet move", 0, [](char* r) { r[5] = 'K'; }},
      {"a pawn captured on the last rank", lastRankBishopCapture, [](char* r) { r[5] = 'P'; }},
  };
  for (const auto& c : cases) {
    std::vector<char> v = original;
    c.change(record(v, c.index));
    write("wnmoves.bin", v);
    int knightMoves = -1;
    bool allRead = true;
    EXPECT_EQ(load(&knightMoves, &allRead), "ERROR: could not read wnmoves.bin\n") << c.what;
    EXPECT_EQ(knightMoves, 0) << c.what << ": none of the file's moves stay";
    EXPECT_FALSE(allRead) << c.what;
  }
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
    const std::size_t index = rng() % 1964;
    record(v, index)[rng() % movefile::RECORD_SIZE] = static_cast<char>(rng());
    variants.push_back(v);
  }
  std::vector<char> wrongCount = original;
  wrongCount[12] = static_cast<char>(0xFF);
  variants.push_back(wrongCount);
  for (const auto& v : variants) {
    write("wnmoves.bin", v);
    const std::string out = load();
    // A changed byte that still spells a valid record moves it to a cell
    // another record fills (or none), so only the untouched file loads.
    if (v == original) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out, "ERROR: could not read wnmoves.bin\n");
    }
  }
}

// The header counts the records: bytes after the last one are damage too
// (a file appended to, two files run together), and the file is refused
// whole like any other damaged one.
TEST_F(DamagedFiles, BytesAfterTheLastRecordAreRefused) {
  std::vector<char> twice = original;
  twice.insert(twice.end(), original.begin() + movefile::HEADER_SIZE, original.end());
  std::vector<char> oneRecordMore = original;
  oneRecordMore.insert(oneRecordMore.end(), record(original, 0), record(original, 0) + movefile::RECORD_SIZE);
  const std::vector<std::vector<char>> variants = {
      concat(original, {'\0'}), concat(original, {'\n'}), oneRecordMore, twice};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.size() - original.size());
    write("wnmoves.bin", v);
    int knightMoves = -1;
    bool allRead = true;
    EXPECT_EQ(load(&knightMoves, &allRead), "ERROR: could not read wnmoves.bin\n");
    EXPECT_EQ(knightMoves, 0);
    EXPECT_FALSE(allRead);
  }
}

TEST(MoveTableFile, RecordCounts) {
  for (const auto& spec : movefile::FILES) EXPECT_EQ(static_cast<int>(movefile::recordsFor(spec.piece).size()), spec.records) << spec.name;
}

}  // namespace
}  // namespace orv
