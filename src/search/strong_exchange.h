#pragma once
// Static exchange evaluation: what a capture (or any move) wins on its
// destination square when both sides keep recapturing there with their
// least valuable piece, each free to stop when going on would lose more.
// Pins and checks are ignored; x-rays through the square's attackers
// (a rook behind a rook, a bishop behind a pawn) join in as the pieces in
// front of them leave. The strong search orders and prunes captures by it.
// The exchange values are the centipawns of board/piece_values.h.
#include "board/chessboard.h"
#include "board/piece_values.h"

namespace orv {

// The material (centipawns) the side to move gains by playing m and the
// exchange on its destination that follows; 0 for a quiet move to a safe
// square, negative when the moved piece is lost for less.
[[nodiscard]] int staticExchange(const Chessboard& b, const Move& m);

}  // namespace orv
