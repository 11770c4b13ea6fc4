#pragma once
// Castling rules in one place: the four rights as bits (the index of the
// board's CastleStatus snapshots, cStats), the home squares of each
// castling's king and rook and where the rook lands, which moves take a
// right away, and the "both rights lost" test of the line's castling bonus.
#include <array>
#include <cstdint>

#include "board/move.h"

namespace orv {

// --- the rights as bits (cStats index: wsc + 2 wlc + 4 bsc + 8 blc) ---
constexpr int WHITE_SHORT = 1;
constexpr int WHITE_LONG = 2;
constexpr int BLACK_SHORT = 4;
constexpr int BLACK_LONG = 8;
constexpr int ALL_RIGHTS = WHITE_SHORT | WHITE_LONG | BLACK_SHORT | BLACK_LONG;

[[nodiscard]] constexpr int rightsIndex(bool wsc, bool wlc, bool bsc, bool blc) {
  return (wsc ? WHITE_SHORT : 0) | (wlc ? WHITE_LONG : 0) | (bsc ? BLACK_SHORT : 0) | (blc ? BLACK_LONG : 0);
}
// The snapshot cStats[index] holds.
[[nodiscard]] constexpr CastleStatus rightsOf(int index) {
  return CastleStatus{index & 1, (index >> 1) & 1, (index >> 2) & 1, (index >> 3) & 1};
}

// --- the four castlings ---
// Squares are [row][col] of the 12 x 12 grid: row 2 is rank 1, col 2 file a.
struct CastlingSide {
  int right;          // its bit
  int row;            // the side's back rank
  char king;          // letters of the side's king and rook
  char rook;
  int kingToCol;      // the king goes from col 6 (e) to here
  int rookFromCol;    // the rook's corner
  int rookToCol;      // the square the rook lands on, beside the king
  char fenLetter;     // the right's letter in a FEN castling field
};
constexpr int KING_HOME_COL = 6;
constexpr std::array<CastlingSide, 4> CASTLING_SIDES = {{
    {WHITE_SHORT, 2, 'k', 'r', 8, 9, 7, 'K'},
    {WHITE_LONG, 2, 'k', 'r', 4, 2, 5, 'Q'},
    {BLACK_SHORT, 9, 'K', 'R', 8, 9, 7, 'k'},
    {BLACK_LONG, 9, 'K', 'R', 4, 2, 5, 'q'},
}};

// A castling move is given as the king's move; the long one ends on the c-file.
[[nodiscard]] constexpr bool isLongCastling(const Move& m) { return m.dcol == 4; }
// The rook's corner and landing column of the castling move m.
[[nodiscard]] constexpr int castlingRookFromCol(const Move& m) { return isLongCastling(m) ? 2 : 9; }
[[nodiscard]] constexpr int castlingRookToCol(const Move& m) { return isLongCastling(m) ? 5 : 7; }

// Whether king and rook of `side` stand on their home squares of grid, as a
// right needs.
[[nodiscard]] inline bool homeSquaresHeld(const char (*grid)[12], const CastlingSide& side) {
  return grid[side.row][KING_HOME_COL] == side.king && grid[side.row][side.rookFromCol] == side.rook;
}

// --- which moves take rights away ---
// The rights that survive a move from or to each cell (index row * 12 + col).
// A right is held only while its king and rook stand on their home squares,
// so a move of that king or rook starts there, and a capture of the rook
// ends there; no move reaches a king's square, as kings are never taken.
constexpr auto CASTLING_KEPT = [] {
  std::array<uint8_t, 144> kept{};
  kept.fill(ALL_RIGHTS);
  for (const CastlingSide& s : CASTLING_SIDES) {
    kept[static_cast<std::size_t>(s.row * 12 + KING_HOME_COL)] &= static_cast<uint8_t>(~s.right);
    kept[static_cast<std::size_t>(s.row * 12 + s.rookFromCol)] &= static_cast<uint8_t>(~s.right);
  }
  return kept;
}();

// The rights (bits) left after m from rights `held`.
[[nodiscard]] constexpr int rightsAfterMove(int held, const Move& m) {
  return held & CASTLING_KEPT[static_cast<std::size_t>(m.orow * 12 + m.ocol)] &
         CASTLING_KEPT[static_cast<std::size_t>(m.drow * 12 + m.dcol)];
}

// --- the line's castling bonus ---
// A side that still holds both rights and gives both up with a move other
// than castling pays for it as castling would have paid it.
[[nodiscard]] constexpr bool holdsBothRights(const CastleStatus& s, bool white) {
  return white ? s.wsc == 1 && s.wlc == 1 : s.bsc == 1 && s.blc == 1;
}
[[nodiscard]] constexpr bool holdsNoRight(const CastleStatus& s, bool white) {
  return white ? s.wsc == 0 && s.wlc == 0 : s.bsc == 0 && s.blc == 0;
}
// Whether `white`'s side held both rights in `before` and none in `after`.
[[nodiscard]] constexpr bool bothRightsLost(const CastleStatus& before, const CastleStatus& after, bool white) {
  return holdsBothRights(before, white) && holdsNoRight(after, white);
}

}  // namespace orv
