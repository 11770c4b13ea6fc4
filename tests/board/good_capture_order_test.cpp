// The order of the good captures around a promotion: the push, then the
// promoting captures, no under-promotions.
#include "board_helpers.h"

namespace orv {
namespace {

using test::boardFrom;
using test::texts;

// The good captures of a pawn about to promote: the push to a queen first
// (when the square ahead is free), then the queen-promoting capture towards
// the a-file, then towards the h-file; no under-promotions. En passant
// leads, and the board scan (rows from White's side up) decides the rest.
TEST(GoodCaptureOrder, PromotionPushBesidePromotionCaptures) {
  struct Case {
    const char* fen;
    const char* captures;
  };
  const Case cases[] = {
      {"r1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q b7a8q b7c8q"},
      {"rnn1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q b7c8q"},             // the push is blocked
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q"},                      // the push alone
      {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1", "b2b1q b2a1q b2c1q"},
      {"r1n1k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6 b7b8q b7a8q b7c8q"},  // en passant first
      // A knight on rank 3 and a rook on rank 8 take around the promotion
      // in scan order; the g7 pawn's promotions come after b7's.
      {"r1n1kbrq/1P4P1/8/8/8/1N6/3p4/b4K2 w - - 0 1", "b3a1 b3d2 b7b8q b7a8q b7c8q g7f8q g7h8q"},
  };
  for (const Case& c : cases) {
    auto b = boardFrom(c.fen);
    Move* list[Chessboard::MOVE_LIST_SIZE];
    const int n = b->goodCaptures(list);
    EXPECT_EQ(texts(std::vector<Move*>(list, list + n)), c.captures) << c.fen;
    EXPECT_EQ(list[n], nullptr);
  }
}

}  // namespace
}  // namespace orv
