#pragma once
// Where castling puts king and rook, in columns of the 12 x 12 grid (column
// 2 is file a, 9 file h): the one copy of these numbers for every layer.
// Short castling ends with the king on g and its rook on f, long castling
// with the king on c and its rook on d, wherever they started (in standard
// chess the king starts on e and the rooks in the corners). The rows of the
// back ranks: 2 (rank 1) for White, 9 (rank 8) for Black.
namespace orv::castling_squares {

inline constexpr int WHITE_ROW = 2;
inline constexpr int BLACK_ROW = 9;

inline constexpr int SHORT_KING_TO = 8;  // g
inline constexpr int SHORT_ROOK_TO = 7;  // f
inline constexpr int LONG_KING_TO = 4;   // c
inline constexpr int LONG_ROOK_TO = 5;   // d

// Standard chess: the king on e, the rooks on h and a.
inline constexpr int STANDARD_KING_FROM = 6;
inline constexpr int STANDARD_SHORT_ROOK_FROM = 9;
inline constexpr int STANDARD_LONG_ROOK_FROM = 2;

[[nodiscard]] constexpr int kingTo(bool shortSide) { return shortSide ? SHORT_KING_TO : LONG_KING_TO; }
[[nodiscard]] constexpr int rookTo(bool shortSide) { return shortSide ? SHORT_ROOK_TO : LONG_ROOK_TO; }

}  // namespace orv::castling_squares
