// How a self-play game is scored and what it keeps: an adjudicated win goes
// to the side the search saw winning, a mate seen before it is played is the
// mating side's, a draw is adjudicated from its ply on, and only positions
// whose move neither takes nor promotes are kept.
#include <gtest/gtest.h>

#include <string>

#include "board/chessboard.h"
#include "search/orv.h"
#include "selfplay/self_play.h"

namespace orv {
namespace {

class SelfPlayRules : public ::testing::Test {
 protected:
  SelfPlayRules() : engine(settings()) {}
  static Settings settings() {
    Settings s;
    s.useBook = false;
    s.searchKind = SearchKind::Strong;
    s.contempt = 0.0f;
    s.hashsize = 1 << 14;
    return s;
  }
  static SelfPlayConfig config() {
    SelfPlayConfig c;
    c.nodes = 3000;
    c.randomPlies = 0;
    return c;
  }
  SelfPlayGame play(const std::string& fen, const SelfPlayConfig& c) {
    return playSelfPlayGame(engine, board, {fen}, 0, c);
  }
  Chessboard board;
  Orv engine;
};

// White is a queen and two rooks up, or Black is: the lead is far beyond the
// resignation score from the first search on, whoever is to move.
TEST_F(SelfPlayRules, AdjudicatedWinGoesToTheSideThatWasWinning) {
  struct Case {
    const char* fen;
    int resignPlies;
    const char* result;
    int plies;
  };
  const Case cases[] = {
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w KQ - 0 1", 2, "1-0", 1},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R b KQ - 0 1", 3, "1-0", 2},
      {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/4K3 b kq - 0 1", 2, "0-1", 1},
      {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/4K3 w kq - 0 1", 3, "0-1", 2},
      {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/4K3 w kq - 0 1", 1, "0-1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " after " + std::to_string(c.resignPlies) + " plies");
    SelfPlayConfig cfg = config();
    cfg.resignPlies = c.resignPlies;
    const SelfPlayGame g = play(c.fen, cfg);
    EXPECT_EQ(g.ending, "adjudicated");
    EXPECT_STREQ(resultText(g.result), c.result);
    EXPECT_EQ(g.plies, c.plies);
    ASSERT_FALSE(g.positions.empty());
    for (const std::string& p : g.positions) EXPECT_NE(p.find(std::string(" | ") + c.result + " | "), std::string::npos) << p;
  }
}

// A mate the search sees counts as a win for the side that mates, from the
// mating side's search and from the mated side's, and however large the
// resignation score: the game is adjudicated before the mate is played.
TEST_F(SelfPlayRules, SeenMateCountsForTheMatingSide) {
  struct Case {
    const char* fen;
    int resignPlies;
    const char* result;
    int plies;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, "1-0", 0},  // Ra8 mates
      {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1, "0-1", 0},  // Ra1 mates
      // Mate in two: Kf7 Kh7 Rh1 (the reply is forced and not searched).
      {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 2, "1-0", 2},
      {"r7/8/8/8/8/5k2/8/7K b - - 0 1", 2, "0-1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SelfPlayConfig cfg = config();
    cfg.resignPlies = c.resignPlies;
    cfg.resignScore = 1000000;
    const SelfPlayGame g = play(c.fen, cfg);
    EXPECT_EQ(g.ending, "adjudicated");
    EXPECT_STREQ(resultText(g.result), c.result);
    EXPECT_EQ(g.plies, c.plies);
    EXPECT_TRUE(g.positions.empty());  // mate scores say nothing about the weights
  }
}

// One move of each kind: the position is kept only when the move is quiet
// and the side to move is not in check.
TEST_F(SelfPlayRules, KeepsOnlyPositionsWhoseMoveIsQuiet) {
  struct Case {
    const char* fen;
    bool kept;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
      {"4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 b - - 0 1", true},
      {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", false},  // Rxd5
      {"4k3/8/8/3r4/8/8/3Q4/4K3 b - - 0 1", false},  // Rxd2
      {"4k3/P6r/8/8/8/8/8/4K3 w - - 0 1", false},    // a8=Q before the rook takes
      {"4k3/8/8/8/8/8/p6R/4K3 b - - 0 1", false},    // a1=Q
      {"4k3/4r3/8/8/8/8/8/R3K3 w - - 0 1", false},   // in check: the king steps aside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SelfPlayConfig cfg = config();
    cfg.maxPlies = 1;
    const SelfPlayGame g = play(c.fen, cfg);
    EXPECT_EQ(g.ending, "length");
    ASSERT_EQ(g.positions.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(g.positions[0].rfind(std::string(c.fen) + " | 1/2-1/2 | ", 0), 0u) << g.positions[0];
    }
  }
}

// Locked pawns and bare kings: every score is level, so the draw is
// adjudicated exactly drawPlies searches after drawAfterPly is reached.
TEST_F(SelfPlayRules, DrawAdjudicationStartsAtItsPly) {
  struct Case {
    const char* fen;
    int drawAfterPly;
    int drawPlies;
    int plies;
  };
  const Case cases[] = {
      {"4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 w - - 0 1", 0, 1, 0},
      {"4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 w - - 0 1", 1, 1, 1},
      {"4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 w - - 0 1", 7, 2, 8},
      {"4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 b - - 0 1", 3, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.drawPlies) + " from ply " + std::to_string(c.drawAfterPly));
    SelfPlayConfig cfg = config();
    cfg.drawAfterPly = c.drawAfterPly;
    cfg.drawPlies = c.drawPlies;
    cfg.drawScore = 50;
    const SelfPlayGame g = play(c.fen, cfg);
    EXPECT_EQ(g.ending, "adjudicated");
    EXPECT_STREQ(resultText(g.result), "1/2-1/2");
    EXPECT_EQ(g.plies, c.plies);
  }
}

}  // namespace
}  // namespace orv
