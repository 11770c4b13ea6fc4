#pragma once
// Zobrist position keys: one fixed 64-bit number per (piece, square) and one
// for White to move, combined by exclusive or. Castling rights, en passant and
// move counters are not part of a key.
#include <cstdint>

#include "board/move.h"

namespace orv {

// [piece index][square number], square = 8 * (row - 2) + (col - 2).
extern const int64_t ZOBRIST[12][64];
// The key of White to move (0xB5BD10E80DD3BD0F).
inline constexpr int64_t WTURN = static_cast<int64_t>(0xB5BD10E80DD3BD0FULL);

// p r n b k q -> 0..5, P R N B K Q -> 6..11 (any other letter counts as a pawn).
[[nodiscard]] constexpr int pieceToInt(char c) {
  const bool black = c >= 'A' && c <= 'Z';
  const char u = black ? c : static_cast<char>(c - 'a' + 'A');
  int i = 0;
  switch (u) {
    case 'R': i = 1; break;
    case 'N': i = 2; break;
    case 'B': i = 3; break;
    case 'K': i = 4; break;
    case 'Q': i = 5; break;
    default: i = 0; break;
  }
  return black ? i + 6 : i;
}

// pieceToInt of every byte, for the hot paths.
inline constexpr auto PIECE_INDEX = [] {
  struct Table {
    int8_t of[256];
  } t{};
  for (int c = 0; c < 256; ++c) t.of[c] = static_cast<int8_t>(pieceToInt(static_cast<char>(c)));
  return t;
}();
[[nodiscard]] constexpr int pieceIndex(char c) { return PIECE_INDEX.of[static_cast<unsigned char>(c)]; }

[[nodiscard]] constexpr int squareNumber(int row, int col) { return 8 * (row - 2) + (col - 2); }

// Full key of a 12 x 12 grid (rows and columns 2..9 are the playing area).
[[nodiscard]] int64_t hashKey(const char board[12][12], bool wturn);
// Key after move m, given the key before it. The grid after m and the side
// to move then are not read: every kind of move, castling, promotion and en
// passant included, only exchanges the keys of the squares it changes and
// the side to move, so the result equals the full key of the new grid.
[[nodiscard]] inline int64_t hashKey(const char (*)[12], bool, const Move& m, int64_t oldKey) {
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
    // The rook's part. Where king or rook stays put, or one lands where the
    // other stood, the exclusive or still counts every square exactly.
    const int rook = pieceIndex(m.piece == 'k' ? 'r' : 'R');
    key ^= ZOBRIST[rook][squareNumber(m.drow, m.rookFromCol)] ^ ZOBRIST[rook][squareNumber(m.drow, m.rookToCol)];
  }
  return key ^ WTURN;
}

}  // namespace orv
