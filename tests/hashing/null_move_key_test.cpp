// The key of a passed move (the search's null move).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board_helpers.h"
#include "board/chessboard.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

Chessboard& board() {
  static Chessboard b(ORV_RUN_DIR);
  return b;
}

using test::play;

// Passing changes only the side to move, so the key of the position after a
// pass differs from the position's own by exactly the side-to-move term, and
// it is the key the board gives the same placement when it comes about with
// the other side to move by real moves (so a null-move search shares table
// entries with the positions of the game, and only with those).
TEST(NullMoveKey, DiffersByExactlyTheSideToMoveTerm) {
  struct Case {
    const char* fen;
    const char* moves;  // back to the same placement, the other side to move
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1h2 e8d8 h2h3 d8e8 h3h1"},
      {"r3k2r/pp3ppp/2n5/8/8/2N5/PP3PPP/R3K2R b - - 0 1", "a8b8 a1b1 b8c8 b1a1 c8a8"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "b4c4 h5h6 c4d4 h6h5 d4b4"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "d1e2 b8c6 e2f3 c6b8 f3d1"},
  };
  Chessboard& b = board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    ASSERT_TRUE(b.setPosition(c.fen));
    const int64_t key = b.getHashKey();
    EXPECT_EQ(key, hashKey(b.board, b.wturn));
    EXPECT_EQ(hashKey(b.board, !b.wturn), key ^ WTURN);
    EXPECT_NE(key ^ WTURN, key);
    const bool side = b.wturn;
    char grid[12][12];
    std::memcpy(grid, b.board, sizeof grid);
    play(b, c.moves);
    ASSERT_EQ(std::memcmp(grid, b.board, sizeof grid), 0) << "the moves must restore the placement";
    ASSERT_NE(b.wturn, side);
    EXPECT_EQ(b.getHashKey(), key ^ WTURN);
  }
}

}  // namespace
}  // namespace orv
