#pragma once
// The position on a board as FEN, for tools that write positions out (the
// self-play data). The board keeps no counters of its own: the half-move
// clock is counted back along the line of moves, the full-move number comes
// from the position number (a line set up from a FEN with a long game behind
// it holds a shortened made-up history, so that number may be low).
#include <string>

namespace orv {

class Chessboard;

// How a Chess960 board writes its castling rights (standard chess always
// writes KQkq): X-FEN (K, Q for the outermost rook on a side, the rook's
// file for an inner one) or Shredder-FEN (always the rook's file).
enum class CastlingNotation { XFen, Shredder };
[[nodiscard]] std::string fenText(const Chessboard& b, CastlingNotation notation = CastlingNotation::XFen);

}  // namespace orv
