// Reading Polyglot books: the key, move codes, and the conversion walk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "book_test_util.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "book/polyglot_convert.h"

namespace orv {
namespace {

using booktest::play;
using booktest::TempDir;
namespace pg = polyglot;

// Three spot values: the first two entries of the table, and the entry at TURN_OFFSET, which would
// differ if that offset were wrong.
TEST(PolyglotKey, ConstantsAreThePublishedOnes) {
  EXPECT_EQ(pg::RANDOM64[0], 0x9d39247e33776d41ULL);
  EXPECT_EQ(pg::RANDOM64[1], 0x2af7398005aaa5c7ULL);
  EXPECT_EQ(pg::RANDOM64[pg::TURN_OFFSET], 0xf8d626aaaf278509ULL);
}

// The published test positions, reached by playing their moves on the board
// and, as a second route, set up from their FEN.
TEST(PolyglotKey, PublishedVectors) {
  struct Case {
    const char* moves;
    const char* fen;
    uint64_t key;
  };
  // Some FENs name an en passant square that no enemy pawn can use, such as e3 after e2e4.
  // Polyglot hashes the en passant file only when a pawn stands ready to capture, as White's e5
  // pawn does after f7f5. Playing the moves and reading the FEN must therefore agree on one key.
  const Case cases[] = {
      {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cULL},
      {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
      {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ULL},
      {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ULL},
      {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       0x22a48b5a8e47ff78ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
       0x652a607ca3f242c1ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
       0x00fdd303c946bdd9ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
       0x3c8123ea7b067637ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4",
       0x5c3f9b829b279560ULL},
  };
  Chessboard cb(ORV_RUN_DIR);
  for (const Case& c : cases) {
    // The move texts all start from the initial position, and the previous case left the board on
    // its FEN.
    cb.reset();
    play(cb, c.moves);
    EXPECT_EQ(pg::key(cb), c.key) << "after " << c.moves;
    std::string error;
    // A rejected FEN has to stop the test here, or the next check would hash a board that does not
    // hold this position.
    ASSERT_TRUE(cb.setPosition(c.fen, &error)) << error;
    EXPECT_EQ(pg::key(cb), c.key) << c.fen;
  }
}

// Each code is built from its text, looked up among the legal moves of the FEN, and compared with
// the board's own move. The format writes castling as the king taking its own rook, so e1h1 has to
// come back as e1g1 with the castle flag set.
TEST(PolyglotMove, CodesBecomeTheBoardsOwnMoves) {
  struct Case {
    const char* fen;
    const char* code;  // Polyglot move text: from, to, optional promotion
    // For castling this is the king's real target square, so it differs from the code text.
    const char* expected;  // board move squares, or "" for none
    bool castle;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8", true},
      // Castling rights gone: the king cannot take its own rook.
      {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1h1", "", false},
      // A rook on e1 going to h1 is an ordinary move.
      {"3k4/8/8/8/8/8/8/K3R3 w - - 0 1", "e1h1", "e1h1", false},
      // A king's two-square move is not how the format writes castling.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "", false},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a7a8q", false},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "a7b8n", false},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", "", false},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1r", "a2a1r", false},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a1a1", "", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e5", "", false},
  };
  Chessboard cb(ORV_RUN_DIR);
  // Board squares start at index 2 in both directions, rows counted from rank 1 and columns from
  // the a-file. "e1" gives row 2, column 6.
  auto square = [](const char* s) { return std::pair<int, int>{s[1] - '1' + 2, s[0] - 'a' + 2}; };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(cb.setPosition(c.fen, &error)) << error;
    const auto [orow, ocol] = square(c.code);
    // Skips the two characters of the origin square; the text from there on starts with the
    // destination.
    const auto [drow, dcol] = square(c.code + 2);
    // With four characters, c.code[4] is the string's terminator, and a blank then stands for no
    // promotion.
    const uint16_t code = pg::encodeMove(orow, ocol, drow, dcol, c.code[4] ? c.code[4] : ' ');
    // No known chess position has more than 218 legal moves, so 256 pointers hold the list.
    Move* legal[256];
    const int count = cb.legalMoves(legal);
    Move* m = pg::findBoardMove(cb.board, code, legal, count);
    if (*c.expected == '\0') {
      EXPECT_EQ(m, nullptr) << c.fen << " " << c.code;
      // A null move has no castle flag to look at.
      continue;
    }
    // Pointers are compared, not squares: the lookup has to hand back the very Move object the
    // board uses, since a look-alike copy would fail here.
    EXPECT_EQ(m, booktest::legalMove(cb, c.expected)) << c.fen << " " << c.code;
    if (m) {
      EXPECT_EQ(m->castle, c.castle) << c.code;
    }
  }
}

TEST(PolyglotBookReader, RejectsFilesThatAreNotSortedRecords) {
  pg::PolyglotBook book;
  std::string error;
  // Zero records are a valid, empty book.
  EXPECT_TRUE(book.loadBytes({}, error));
  // A record takes 16 bytes, so 17 leave one byte over.
  EXPECT_FALSE(book.loadBytes(std::vector<uint8_t>(17, 0), error));
  auto bytes = pg::encode({{5, 1, 1, 0}, {9, 2, 1, 0}});
  // Swaps the two whole records, which puts key 9 ahead of key 5 and breaks the ascending order
  // that lookup by key depends on.
  std::swap_ranges(bytes.begin(), bytes.begin() + 16, bytes.begin() + 16);
  EXPECT_FALSE(book.loadBytes(bytes, error));
  EXPECT_FALSE(error.empty());
  TempDir tmp;
  EXPECT_FALSE(book.load(tmp.file("absent.bin"), error));
  // Records of one key come back in file order.
  ASSERT_TRUE(book.loadBytes(pg::encode({{9, 3, 1, 0}, {5, 1, 1, 0}, {9, 2, 1, 0}, {12, 4, 1, 0}}), error));
  // Key 9 was given with move 3 first and move 2 later, with key 5 in between. Sorting by key must
  // keep that order within the key.
  const auto nine = book.find(9);
  ASSERT_EQ(nine.size(), 2u);
  EXPECT_EQ(nine[0].move, 3);
  EXPECT_EQ(nine[1].move, 2);
  // Key 7 falls in a gap between stored keys and 13 lies past the last one, so a search can end on
  // a wrong record or at the end of the book.
  EXPECT_TRUE(book.find(7).empty());
  EXPECT_TRUE(book.find(13).empty());
}

// A hand-made Polyglot book along a few lines: White castles short, Black
// castles short, a pawn promotes; the start position also lists a move the
// board does not allow.
struct Fixture {
  std::vector<pg::Entry> entries;
  Chessboard cb{ORV_RUN_DIR};

  // Adds records for the position after `line`.
  void add(const std::string& line, std::vector<std::pair<std::string, uint16_t>> moves) {
    // Lines are written from the initial position, so calls may come in any order.
    cb.reset();
    play(cb, line);
    const uint64_t k = pg::key(cb);
    for (const auto& [text, weight] : moves) {
      // Only a fifth character, as in b7a8q, names a promotion piece.
      const char promotion = text.size() > 4 ? text[4] : ' ';
      // The same square mapping as in the move test: "e2e4" becomes row 3, column 6 to row 5,
      // column 6. Nothing checks legality here, which is what lets e2e5 into the book.
      entries.push_back({k, pg::encodeMove(text[1] - '1' + 2, text[0] - 'a' + 2, text[3] - '1' + 2,
                                           text[2] - 'a' + 2, promotion),
                         weight, 0});
    }
  }
};

// Holds 22 records for 17 positions. One record, e2e5, is illegal, so a conversion should keep 21
// moves.
std::vector<pg::Entry> fixtureEntries() {
  Fixture f;
  f.add("", {{"e2e4", 100}, {"e2e5", 7}, {"d2d4", 50}});
  f.add("e2e4", {{"e7e5", 10}, {"d7d5", 5}});
  f.add("e2e4 e7e5", {{"g1f3", 1}});
  f.add("e2e4 e7e5 g1f3", {{"b8c6", 1}});
  f.add("e2e4 e7e5 g1f3 b8c6", {{"f1c4", 1}});
  f.add("e2e4 e7e5 g1f3 b8c6 f1c4", {{"f8c5", 1}});
  // The record says e1h1, the Polyglot form of castling, while the lines below play the same move
  // as e1g1, the board's form.
  f.add("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5", {{"e1h1", 30}, {"d2d3", 20}});
  f.add("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1", {{"g8f6", 1}});
  f.add("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6", {{"d2d3", 1}});
  f.add("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3", {{"e8h8", 4}});
  f.add("e2e4 d7d5", {{"e4d5", 1}});
  f.add("e2e4 d7d5 e4d5", {{"c7c6", 1}});
  f.add("e2e4 d7d5 e4d5 c7c6", {{"d5c6", 1}});
  f.add("e2e4 d7d5 e4d5 c7c6 d5c6", {{"g8f6", 1}});
  f.add("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6", {{"c6b7", 1}});
  f.add("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7", {{"d8c7", 1}});
  f.add("e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 d8c7", {{"b7a8q", 9}, {"b7c8n", 3}});
  return f.entries;
}

// The stored list of the position after `line`, as (board move, weight).
std::vector<std::pair<Move*, float>> storedList(const std::vector<bookfile::Position>& book, Chessboard& cb,
                                                const std::string& line) {
  cb.reset();
  play(cb, line);
  std::vector<std::pair<Move*, float>> list;
  for (const auto& p : book) {
    // Converted positions carry the board's own hash key, not the Polyglot key they were found
    // under.
    if (p.key != cb.getHashKey()) continue;
    for (const Move& m : p.moves) {
      // Stays null when no legal move matches, so a stored move that the board does not know shows
      // up as a mismatch in the caller's comparison.
      Move* same = nullptr;
      // The book holds Move values of its own. Finding the legal move with the same squares,
      // castle flag and promotion piece gives a pointer that can be compared with the board's
      // moves.
      for (Move* legal : cb.legalMoves())
        if (legal->orow == m.orow && legal->ocol == m.ocol && legal->drow == m.drow &&
            legal->dcol == m.dcol && legal->castle == m.castle && legal->promotion == m.promotion)
          same = legal;
      list.emplace_back(same, m.score);
    }
  }
  return list;
}

TEST(PolyglotConvert, FixtureMapsCastlingAndPromotionToBoardMoves) {
  pg::PolyglotBook source;
  std::string error;
  ASSERT_TRUE(source.loadBytes(pg::encode(fixtureEntries()), error)) << error;
  Chessboard cb(ORV_RUN_DIR);
  pg::ConvertStats stats;
  const auto book = pg::convert(source, cb, stats, Book::LAST_MOVENR);
  // The walk has to leave the board back at the start; the first comparison below looks up its
  // expected moves there.
  EXPECT_EQ(cb.movenr, 1);
  EXPECT_EQ(stats.positionsStored, 17);
  EXPECT_EQ(stats.movesStored, 21);
  EXPECT_EQ(stats.movesSkipped, 1);  // e2e5

  using List = std::vector<std::pair<Move*, float>>;
  const auto& table = cb.movetable;
  EXPECT_EQ(storedList(book, cb, ""), (List{{booktest::legalMove(cb, "e2e4"), 100.0f},
                                            {booktest::legalMove(cb, "d2d4"), 50.0f}}));
  const std::string italian = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5";
  // C++ does not fix which argument of the comparison is evaluated first. The board is put on this
  // position beforehand so that legalMove finds d2d3 even if it runs before storedList.
  cb.reset();
  play(cb, italian);
  EXPECT_EQ(storedList(book, cb, italian),
            (List{{table.getCastle(true, true), 30.0f}, {booktest::legalMove(cb, "d2d3"), 20.0f}}));
  // getCastle reads the move table and not the position, so the board needs no setting up here.
  EXPECT_EQ(storedList(book, cb, italian + " e1g1 g8f6 d2d3"), (List{{table.getCastle(false, true), 4.0f}}));
  const std::string promotion = "e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 d8c7";
  cb.reset();
  play(cb, promotion);
  EXPECT_EQ(storedList(book, cb, promotion), (List{{booktest::legalMove(cb, "b7a8q"), 9.0f},
                                                   {booktest::legalMove(cb, "b7c8n"), 3.0f}}));
  const auto queen = storedList(book, cb, promotion);
  ASSERT_EQ(queen.size(), 2u);
  ASSERT_NE(queen[0].first, nullptr);
  EXPECT_TRUE(queen[0].first->promote);
  EXPECT_EQ(queen[0].first->promotion, 'q');
  // Black's pieces are upper case on this board: the pawn takes the rook on a8.
  EXPECT_EQ(queen[0].first->capture, 'R');
  ASSERT_NE(queen[1].first, nullptr);
  EXPECT_EQ(queen[1].first->promotion, 'n');
}

TEST(PolyglotConvert, StopsAtTheLastProbedMove) {
  // A knight dance of four plies repeated: one list per position, and the
  // walk ends at the move limit instead of running forever.
  Fixture f;
  f.add("", {{"g1f3", 1}});
  f.add("g1f3", {{"g8f6", 1}});
  f.add("g1f3 g8f6", {{"f3g1", 1}});
  // This move restores the start position and its key, so the record for g1f3 applies again and
  // the line closes into a loop.
  f.add("g1f3 g8f6 f3g1", {{"f6g8", 1}});
  pg::PolyglotBook source;
  std::string error;
  ASSERT_TRUE(source.loadBytes(pg::encode(f.entries), error)) << error;
  Chessboard cb(ORV_RUN_DIR);
  pg::ConvertStats stats;
  const auto book = pg::convert(source, cb, stats, Book::LAST_MOVENR);
  // Later rounds of the loop add nothing: the count covers the four different positions.
  EXPECT_EQ(stats.positionsWalked, 4);
  EXPECT_EQ(stats.positionsStored, 4);
  EXPECT_EQ(book.size(), 4u);
}

// The vendored book walked to the engine's last probed move reaches exactly
// the positions an independent count of the same book found.
TEST(PolyglotConvert, VendoredBookWalk) {
  pg::PolyglotBook source;
  std::string error;
  ASSERT_TRUE(source.load(ORV_SOURCE_DIR "/data/gnuchess-book.bin", error)) << error;
  EXPECT_EQ(source.size(), 180358u);
  Chessboard cb(ORV_RUN_DIR);
  pg::ConvertStats stats;
  const auto book = pg::convert(source, cb, stats, Book::LAST_MOVENR);
  EXPECT_EQ(stats.positionsWalked, 90282);
  // The other 15900 walked positions have no record in the book.
  EXPECT_EQ(stats.positionsInBook, 74382);
  EXPECT_EQ(stats.movesSkipped, 0);
  // The split between stored and merged positions is left open; only their sum is fixed.
  EXPECT_EQ(stats.positionsStored + stats.positionsMerged, stats.positionsInBook);
  EXPECT_EQ(static_cast<int>(book.size()), stats.positionsStored);
}

int runTool(const std::string& arguments, const std::string& outputFile) {
  // The arguments reach the shell unquoted and are split at blanks, so no path may contain a blank
  // or a shell character. Both output streams go to outputFile.
  const std::string command =
      std::string(ORV_BINARY_DIR "/orv-book ") + arguments + " >" + outputFile + " 2>&1";
  const int status = std::system(command.c_str());
  // WEXITSTATUS has a meaning only after a normal exit; any other ending gives -1, which cannot be
  // taken for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OrvBookTool, ConvertsAFixtureAndRefusesBadInput) {
  TempDir tmp;
  const std::string log = tmp.file("log.txt");
  const std::string polyglotFile = tmp.file("fixture.bin");
  booktest::writeBytes(polyglotFile, pg::encode(fixtureEntries()));
  const std::string out = tmp.file("out.bin");
  EXPECT_EQ(runTool(polyglotFile + " " + out + " " ORV_RUN_DIR, log), 0);
  Book book;
  {
    // The capture lasts for the load only; the block ends it before the counts are checked.
    booktest::CapturedOutput io;
    ASSERT_TRUE(book.load(out));
  }
  // The same totals as converting the fixture directly, now after a round trip through the written
  // file.
  EXPECT_EQ(book.positions(), 17);
  EXPECT_EQ(book.moves(), 21);

  // Too few arguments: none at all, then an input without an output.
  EXPECT_NE(runTool("", log), 0);
  EXPECT_NE(runTool(polyglotFile, log), 0);
  EXPECT_NE(runTool(tmp.file("absent.bin") + " " + out, log), 0);
  // Fifteen bytes are one short of a single record.
  booktest::writeBytes(tmp.file("odd.bin"), std::vector<uint8_t>(15, 1));
  EXPECT_NE(runTool(tmp.file("odd.bin") + " " + out + " " ORV_RUN_DIR, log), 0);
  // Without the move tables the board cannot walk the book.
  EXPECT_NE(runTool(polyglotFile + " " + out + " " + tmp.dir.string(), log), 0);
  // The input and the tables are good here, but the output's directory does not exist, so the
  // result cannot be written.
  EXPECT_NE(runTool(polyglotFile + " " + tmp.file("no/such/dir/out.bin") + " " ORV_RUN_DIR, log), 0);
}

}  // namespace
}  // namespace orv
