// EPD lines and the SAN reader of the test-suite runner.
#include <gtest/gtest.h>

#include "bench/epd.h"
#include "search/search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;

// One record and one error string serve every call here, so a successful parse has to replace what
// the previous line left behind: after the second line bm must hold only Ke3, not Qxf7# as well.
TEST(Epd, ParsesOperations) {
  EpdRecord r;
  std::string error;
  ASSERT_TRUE(parseEpdLine(
      "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id \"mate.001\";", r, error));
  // An EPD line carries four position fields and no move counters; the expected FEN shows the
  // parser completing them with "0 1".
  EXPECT_EQ(r.fen, "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1");
  EXPECT_EQ(r.bm, (std::vector<std::string>{"Qxf7#"}));
  EXPECT_EQ(r.id, "mate.001");
  // The operations may come in either order, and one operation may list several moves, kept in the
  // order written.
  ASSERT_TRUE(parseEpdLine("8/8/8/8/8/8/4k3/4K3 b - - am Kd1 Kf1; bm Ke3;", r, error));
  EXPECT_EQ(r.am, (std::vector<std::string>{"Kd1", "Kf1"}));
  EXPECT_EQ(r.bm, (std::vector<std::string>{"Ke3"}));

  struct Bad {
    const char* line;
    bool reported;  // false: silently skipped
  };
  const Bad bad[] = {
      {"", false},
      {"   ", false},
      {"# a comment", false},
      {"rnbqkbnr/pppppppp w KQkq", true},                       // three fields
      {"hello world foo bar bm e4;", true},                     // no placement
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - id \"x\";", true},  // nothing to test
  };
  for (const auto& b : bad) {
    // A false return has two meanings, told apart only by the error text: filled for a malformed
    // line, empty for a blank or comment line.
    EXPECT_FALSE(parseEpdLine(b.line, r, error)) << b.line;
    EXPECT_EQ(!error.empty(), b.reported) << b.line;
  }
}

// A null result covers both no match and more than one. With rooks on a1 and f1, "Rd1" fits a1d1
// and f1d1 and gives null, while "Rad1" leaves only a1d1. With rooks on a1 and h1 and the king on
// e1, "Rd1" is enough, because the king blocks the h1 rook.
TEST(Epd, SanReader) {
  struct Case {
    const char* fen;
    const char* san;
    const char* move;  // coordinates, or "" for no single legal match
  };
  // Suffixes are not checked against the position: the same mating capture is found as "Qxf7#" and
  // as "Qxf7+!".
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3", "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nd2", ""},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", "Qxf7#", "h5f7"},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", "Qxf7+!", "h5f7"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Kg1", ""},           // castling is not a king step
      {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", "Rd1", "a1d1"},
      {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "Rd1", ""},               // two rooks can go
      {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "Rad1", "a1d1"},
      {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "Rfd1", "f1d1"},
      {"4k3/R7/8/8/8/8/8/R5K1 w - - 0 1", "R1a4", "a1a4"},           // rank disambiguation
      {"4k3/R7/8/8/8/8/8/R5K1 w - - 0 1", "R7a4", "a7a4"},
      {"8/1P2k3/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", "b7b8q"},
      {"8/1P2k3/8/8/8/8/8/4K3 w - - 0 1", "b8N", "b7b8n"},
      {"8/1P2k3/8/8/8/8/8/4K3 w - - 0 1", "b8", ""},                 // the piece must be named
      {"2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "bxc8=Q+", "b7c8q"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "exf6", "e5f6"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Zz9", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "=", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "N", ""},
  };
  for (const auto& c : cases) {
    Chessboard& b = boardAt(c.fen);
    Move* m = findSanMove(b, c.san);
    if (std::string(c.move).empty()) {
      EXPECT_EQ(m, nullptr) << c.san;
    } else {
      // A failed ASSERT leaves the test at once, so the next line never dereferences null; the
      // cases after it are then not run.
      ASSERT_NE(m, nullptr) << c.san;
      EXPECT_EQ(coordinateText(*m), c.move) << c.san;
    }
  }
}

// The bishop on c1 has an open diagonal to an undefended queen on g5, so a shallow search should
// pick c1g5. The first two records share this position and differ only in the operation, which
// turns the same move from a success into a failure.
TEST(Epd, SearchReportsSolvedAndAvoided) {
  auto e = testing::quietEngine();
  Chessboard& b = testing::sharedBoard();
  EpdRecord r;
  std::string error;
  ASSERT_TRUE(parseEpdLine("rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - bm Bxg5;", r, error));
  EpdOutcome o = searchEpd(*e, b, r, 4, 0);
  EXPECT_TRUE(o.error.empty());
  EXPECT_TRUE(o.solved);
  EXPECT_EQ(o.found, "c1g5");
  ASSERT_TRUE(parseEpdLine("rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - am Bxg5;", r, error));
  EXPECT_FALSE(searchEpd(*e, b, r, 4, 0).solved);
  // Parsing succeeds because move text is not matched against the board until searchEpd runs.
  // There Bxh6 fits nothing: h6 is empty and the queen on g5 blocks the way.
  ASSERT_TRUE(parseEpdLine("rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - bm Bxh6;", r, error));
  EXPECT_FALSE(searchEpd(*e, b, r, 4, 0).error.empty());  // not a legal move here
  ASSERT_TRUE(parseEpdLine("8/8/8/8/8/8/8/8 w - - bm e4;", r, error));
  EXPECT_FALSE(searchEpd(*e, b, r, 4, 0).error.empty());  // no kings: refused by the set-up
}

}  // namespace
}  // namespace orv
