#pragma once
// Castling rules in one place: the four rights as bits (the index of the
// board's CastleStatus snapshots, cStats), the home squares of each
// castling's king and rook and where the rook lands, which moves take a
// right away, and the "both rights lost" test of the line's castling bonus.
#include <array>
#include <cstdint>

#include "board/move.h"
#include "util/castling_squares.h"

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
// The landing squares are the same in every game (util/castling_squares.h);
// where king and rook start is the game's: standard chess's e-file king and
// corner rooks, or a Chess960 start's (a board keeps its own copy).
struct CastlingSide {
  int right;          // its bit
  int row;            // the side's back rank
  char king;          // letters of the side's king and rook
  char rook;
  int kingToCol;      // where the king lands (g or c)
  int rookFromCol;    // where the rook starts
  int rookToCol;      // where the rook lands, beside the king
  char fenLetter;     // the right's letter in a standard FEN castling field
  int kingFromCol;    // where the king starts
  [[nodiscard]] constexpr bool isShort() const { return kingToCol == castling_squares::SHORT_KING_TO; }
  friend constexpr bool operator==(const CastlingSide&, const CastlingSide&) = default;
};
constexpr int KING_HOME_COL = castling_squares::STANDARD_KING_FROM;
constexpr std::array<CastlingSide, 4> CASTLING_SIDES = [] {
  namespace cs = castling_squares;
  return std::array<CastlingSide, 4>{{
      {WHITE_SHORT, cs::WHITE_ROW, 'k', 'r', cs::SHORT_KING_TO, cs::STANDARD_SHORT_ROOK_FROM, cs::SHORT_ROOK_TO, 'K', KING_HOME_COL},
      {WHITE_LONG, cs::WHITE_ROW, 'k', 'r', cs::LONG_KING_TO, cs::STANDARD_LONG_ROOK_FROM, cs::LONG_ROOK_TO, 'Q', KING_HOME_COL},
      {BLACK_SHORT, cs::BLACK_ROW, 'K', 'R', cs::SHORT_KING_TO, cs::STANDARD_SHORT_ROOK_FROM, cs::SHORT_ROOK_TO, 'k', KING_HOME_COL},
      {BLACK_LONG, cs::BLACK_ROW, 'K', 'R', cs::LONG_KING_TO, cs::STANDARD_LONG_ROOK_FROM, cs::LONG_ROOK_TO, 'q', KING_HOME_COL},
  }};
}();
using CastlingSides = std::array<CastlingSide, 4>;

// A castling move is given as the king's move; the long one ends on the c-file.
[[nodiscard]] constexpr bool isLongCastling(const Move& m) { return m.dcol == castling_squares::LONG_KING_TO; }
// The rook's start and landing column of the castling move m.
[[nodiscard]] constexpr int castlingRookFromCol(const Move& m) { return m.rookFromCol; }
[[nodiscard]] constexpr int castlingRookToCol(const Move& m) { return m.rookToCol; }

// Whether king and rook of `side` stand on their home squares of grid, as a
// right needs.
[[nodiscard]] inline bool homeSquaresHeld(const char (*grid)[12], const CastlingSide& side) {
  return grid[side.row][side.kingFromCol] == side.king && grid[side.row][side.rookFromCol] == side.rook;
}

// --- which moves take rights away ---
// The rights that survive a move from or to each cell (index row * 12 + col).
// A right is held only while its king and rook stand on their home squares,
// so a move of that king or rook starts there, and a capture of the rook
// ends there; no move reaches a king's square, as kings are never taken.
using CastlingKept = std::array<uint8_t, 144>;
[[nodiscard]] constexpr CastlingKept castlingKept(const CastlingSides& sides) {
  CastlingKept kept{};
  kept.fill(ALL_RIGHTS);
  for (const CastlingSide& s : sides) {
    kept[static_cast<std::size_t>(s.row * 12 + s.kingFromCol)] &= static_cast<uint8_t>(~s.right);
    kept[static_cast<std::size_t>(s.row * 12 + s.rookFromCol)] &= static_cast<uint8_t>(~s.right);
  }
  return kept;
}
constexpr CastlingKept CASTLING_KEPT = castlingKept(CASTLING_SIDES);

// The rights (bits) left after m from rights `held`, by the table `kept`.
[[nodiscard]] constexpr int rightsAfterMove(int held, const Move& m, const CastlingKept& kept = CASTLING_KEPT) {
  return held & kept[m.from144] & kept[m.to144];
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
