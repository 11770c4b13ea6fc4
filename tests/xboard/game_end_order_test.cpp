// The order of the game-end claims when a position ends the game in two or
// more ways.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board_helpers.h"
#include "board/chessboard.h"
#include "board/perft.h"
#include "util/output.h"
#include "xboard/game_over.h"

namespace orv {
namespace {

struct Captured {
  std::ostringstream out, err;
  Captured() { setOutputStreams(&out, &err); }
  ~Captured() { setOutputStreams(nullptr, nullptr); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

Chessboard& board() {
  static Chessboard b(ORV_RUN_DIR);
  return b;
}

using test::play;

struct Ends {
  int mate;  // checkMate(): 1 mate, 2 stalemate
  bool repetition, noMate, fifty;
};

Ends endsOf(Chessboard& b) {
  return {b.checkMate(), b.isDrawByRepetition(), b.noMatePossible(), b.isDrawByFiftyMoves()};
}

// Mate and stalemate come before the draw rules, repetition before the
// material rule, and that before the fifty-move rule. Each position below
// ends the game in at least two of these ways (the conditions are checked
// first); the claim is the earliest.
TEST(GameEndOrder, TheEarliestRuleIsClaimed) {
  struct Case {
    const char* name;
    const char* fen;  // a game position: its clock counts for the fifty-move rule
    const char* moves;
    Ends ends;
    const char* line;
  };
  const Case cases[] = {
      {"mate on the hundredth quiet half-move", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8",
       {1, false, false, true}, "1-0 {White mates}"},
      {"mate by Black there too", "r7/8/8/8/8/6k1/8/7K b - - 99 80", "a8a1",
       {1, false, false, true}, "0-1 {Black mates}"},
      {"fifty moves with a lone bishop", "7k/8/8/8/8/8/8/KB6 w - - 99 80", "b1c2",
       {0, false, true, true}, "1/2-1/2 {Draw. Insufficient material}"},
      {"a threefold repetition with a lone bishop, fifty moves too", "7k/8/8/8/8/8/8/KB6 w - - 99 80",
       "b1c2 h8g8 c2b1 g8h8 b1c2 h8g8 c2b1 g8h8", {0, true, true, true}, "1/2-1/2 {Draw by repetition}"},
      {"a threefold repetition with rooks, fifty moves too", "7k/7r/8/8/8/8/R7/K7 w - - 99 80",
       "a2a3 h7h6 a3a2 h6h7 a2a3 h7h6 a3a2 h6h7", {0, true, false, true}, "1/2-1/2 {Draw by repetition}"},
  };
  Chessboard& b = board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(b.setGamePosition(c.fen, &error)) << error;
    play(b, c.moves);
    const Ends e = endsOf(b);
    ASSERT_EQ(e.mate, c.ends.mate);
    ASSERT_EQ(e.repetition, c.ends.repetition);
    ASSERT_EQ(e.noMate, c.ends.noMate);
    ASSERT_EQ(e.fifty, c.ends.fifty);
    Captured captured;
    EXPECT_TRUE(gameOver(b));
    EXPECT_EQ(captured.lines(), std::vector<std::string>{c.line});
  }
}

// No game reaches a stalemate for the third time (a stalemate cannot be
// left), so the repetition is written into the key history: the claim is
// still the stalemate.
TEST(GameEndOrder, StalemateBeforeRepetition) {
  for (const char* fen : {"k7/8/1QK5/8/8/8/8/8 b - - 0 30", "8/8/8/8/8/5kq1/8/7K w - - 0 30"}) {
    SCOPED_TRACE(fen);
    Chessboard& b = board();
    ASSERT_TRUE(b.setGamePosition(fen));
    const int64_t key = b.getHashKey();
    b.hashKey[b.movenr - 3] = key;
    b.hashKey[b.movenr - 5] = key;
    ASSERT_EQ(b.checkMate(), 2);
    ASSERT_TRUE(b.isDrawByRepetition());
    Captured captured;
    EXPECT_TRUE(gameOver(b));
    EXPECT_EQ(captured.lines(), std::vector<std::string>{"1/2-1/2 {Stalemate}"});
  }
}

}  // namespace
}  // namespace orv
