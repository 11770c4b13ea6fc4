#include "board/perft.h"

namespace orv {

namespace {
constexpr int MAX_PERFT_DEPTH = 64;
Move* perftLists[MAX_PERFT_DEPTH][Chessboard::MOVE_LIST_SIZE];

uint64_t perftAt(Chessboard& board, int depth, int ply) {
  Move** list = perftLists[ply];
  const int n = board.legalMoves(list);
  if (depth <= 1) return static_cast<uint64_t>(n);
  uint64_t nodes = 0;
  for (int i = 0; i < n; ++i) {
    if (!board.doMove(list[i])) continue;
    nodes += perftAt(board, depth - 1, ply + 1);
    board.undoMove();
  }
  return nodes;
}
}  // namespace

uint64_t perft(Chessboard& board, int depth) {
  if (depth <= 0) return 1;
  if (depth > MAX_PERFT_DEPTH) depth = MAX_PERFT_DEPTH;
  return perftAt(board, depth, 0);
}

}  // namespace orv
