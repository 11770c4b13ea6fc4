// The key of a passed move (the search's null move) and the keyed table's
// sizing around powers of two.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "board/board_helpers.h"
#include "board/chessboard.h"
#include "board/perft.h"
#include "hashing/hashtable64.h"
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

// getNotPowerOfTwo(n), worked from its rule: p the smallest power of two
// >= n (at least 4 once n > 2), a = 3p/4, e = p/8; a when a >= n, n when
// a + e >= n, else p + e. The bucket count is the next prime.
TEST(Hashtable64Sizing, AroundPowersOfTwo) {
  struct Case {
    int n, notPowerOfTwo, buckets;
  };
  const Case cases[] = {
      {0, 1, 2},       {1, 1, 2},       {2, 2, 2},          // p = 2: a = 1, e = 0
      {3, 3, 3},       {4, 4, 5},                           // p = 4: a = 3, e = 0
      {5, 6, 7},       {6, 6, 7},       {7, 7, 7},     {8, 9, 11},
      {9, 12, 13},     {12, 12, 13},    {13, 13, 13},  {14, 14, 17}, {15, 18, 19}, {16, 18, 19},
      {17, 24, 29},
      {767, 768, 769}, {768, 768, 769}, {769, 769, 769}, {896, 896, 907}, {897, 1152, 1153},
      {1023, 1152, 1153}, {1024, 1152, 1153}, {1025, 1536, 1543},
      {65536, 73728, 73751}, {65537, 98304, 98317},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Hashtable64<int>::getNotPowerOfTwo(c.n), c.notPowerOfTwo);
    EXPECT_EQ(Hashtable64<int>(c.n).getMod(), c.buckets);
  }
}

}  // namespace
}  // namespace orv
