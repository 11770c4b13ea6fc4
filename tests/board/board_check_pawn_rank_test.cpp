// The self-check refuses a pawn that stands where no pawn can: on the first
// or the last rank, of either colour.
#include <string>
#include <utility>

#include "board/board_check.h"
#include "board_helpers.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

using test::boardFrom;

int rowOf(const char* square) { return square[1] - '1' + 2; }
int colOf(const char* square) { return square[0] - 'a' + 2; }

TEST(BoardCheck, PawnOnTheFirstOrLastRank) {
  struct Case {
    const char* fen;
    const char* from;   // a pawn of the position
    const char* to;     // an empty square it is moved to by hand
    bool refused;
  };
  const Case cases[] = {
      {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7", "c8", true},   // White on its last rank
      {"4k3/8/8/8/8/8/2P5/4K3 w - - 0 1", "c2", "c1", true},   // White on its first rank
      {"4k3/2p5/8/8/8/8/8/4K3 w - - 0 1", "c7", "c8", true},   // Black on its first rank
      {"4k3/8/8/8/8/8/2p5/4K3 w - - 0 1", "c2", "c1", true},   // Black on its last rank
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2", "a1", true},    // a corner
      {"4k3/7p/8/8/8/8/8/4K3 w - - 0 1", "h7", "h8", true},
      // The same pawns one rank inside: nothing to report.
      {"4k3/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6", "c7", false},
      {"4k3/8/8/8/8/2P5/8/4K3 w - - 0 1", "c3", "c2", false},
      {"4k3/8/2p5/8/8/8/8/4K3 w - - 0 1", "c6", "c7", false},
      {"4k3/8/8/8/8/2p5/8/4K3 w - - 0 1", "c3", "c2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.from + "-" + c.to);
    auto b = boardFrom(c.fen);
    ASSERT_EQ(boardInconsistency(*b), nullptr);
    // Only the grid changes; the maps and the key are rebuilt from it, the
    // material stays what it was: the pawn's rank is the one fault left.
    std::swap(b->board[rowOf(c.from)][colOf(c.from)], b->board[rowOf(c.to)][colOf(c.to)]);
    b->findThreats(0);
    b->hashKey[b->movenr - 1] = hashKey(b->board, b->wturn);
    EXPECT_STREQ(boardInconsistency(*b), c.refused ? "a pawn on the first or last rank" : nullptr);
  }
}

}  // namespace
}  // namespace orv
