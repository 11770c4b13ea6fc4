#include "board/move.h"
#include "hashing/zobrist.h"

namespace orv {

int64_t hashKey(const char board[12][12], bool wturn) {
  int64_t key = 0;
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      const char c = board[row][col];
      if (c == '.') continue;
      key ^= ZOBRIST[pieceToInt(c)][8 * row + col - 18];
    }
  if (wturn) key ^= WTURN;
  return key;
}

int64_t hashKey(const char board[12][12], bool wturn, const Move& m, int64_t oldKey) {
  if (m.castle || m.promote || m.enpassant) return hashKey(board, wturn);
  const int i = pieceToInt(m.piece);
  const int from = squareNumber(m.orow, m.ocol);
  const int to = squareNumber(m.drow, m.dcol);
  int64_t key = oldKey ^ ZOBRIST[i][from] ^ ZOBRIST[i][to];
  if (m.capture != '.') key ^= ZOBRIST[pieceToInt(m.capture)][to];
  return key ^ WTURN;
}

}  // namespace orv
