#pragma once
// Static evaluation: material plus a quarter of a weighted positional sum,
// a trade-down bonus and a tempo bonus, in pawns, from the point of view of
// the side to move. Only the quiescence search calls it.
#include "eval/pawn_structure.h"
#include "eval/weights.h"

namespace orv {

class Chessboard;

// The score of cb. `castle` is the castling bonus of the current search line
// from White's side; `topcaller` is true when the engine plays White (the
// all-pawns term counts against the engine's own side). Refreshes ps first.
[[nodiscard]] float evaluation(const Chessboard& cb, const EvalWeights& w, PawnStructure& ps,
                               float castle, bool topcaller);

// Sum over c3..f6 of (white attacks - black attacks) x kingsCentrality.
[[nodiscard]] int centreControl(const Chessboard& cb);
// Whether the rook on (row, col) sees a same-lettered rook further up its
// column (higher rows) or further right along its row. The square right
// next to the rook is only tested for the letter; whatever else stands there
// does not end the scan.
[[nodiscard]] bool connectedRooks(const Chessboard& cb, int row, int col, char letter);
// Whether the defending king stands inside the square of the pawn on (row, col).
[[nodiscard]] bool insidePassedPawnsSquare(const Chessboard& cb, int row, int col);
// 0 unless the kings face each other two squares apart on a row or column;
// then 1 with Black to move and 2 with White to move.
[[nodiscard]] int opposition(const Chessboard& cb);

}  // namespace orv
