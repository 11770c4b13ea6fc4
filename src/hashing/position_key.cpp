/*
 * XORs a whole grid's key from nothing, the value the incremental hashKey must match; 8 * row +
 * col - 18 is squareNumber(row, col).
 */
#include "board/move.h"
#include "hashing/zobrist.h"

namespace orv {

int64_t hashKey(const char board[12][12], bool wturn) {
  int64_t key = 0;
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      const char c = board[row][col];
      if (c == '.') continue;
      key ^= ZOBRIST[pieceIndex(c)][8 * row + col - 18];
    }
  if (wturn) key ^= WTURN;
  return key;
}

}  // namespace orv
