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

int64_t hashKey(const char (*)[12], bool, const Move& m, int64_t oldKey) {
  const int mover = pieceIndex(m.piece);
  const int from = squareNumber(m.orow, m.ocol);
  const int to = squareNumber(m.drow, m.dcol);
  int64_t key = oldKey ^ ZOBRIST[mover][from] ^ ZOBRIST[m.promote ? pieceIndex(m.promotion) : mover][to];
  if (m.enpassant) {
    // The taken pawn stands beside the origin, on the destination's file.
    key ^= ZOBRIST[pieceIndex(m.capture)][squareNumber(m.orow, m.dcol)];
  } else if (m.capture != '.') {
    key ^= ZOBRIST[pieceIndex(m.capture)][to];
  } else if (m.castle) {
    // The rook jumps from its corner to the square the king crossed.
    const bool shortSide = m.dcol != 4;
    const int rook = pieceIndex(m.piece == 'k' ? 'r' : 'R');
    key ^= ZOBRIST[rook][squareNumber(m.drow, shortSide ? 9 : 2)] ^ ZOBRIST[rook][squareNumber(m.drow, shortSide ? 7 : 5)];
  }
  return key ^ WTURN;
}

}  // namespace orv
