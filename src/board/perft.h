#pragma once
// Leaf counts of the legal-move tree, through the board's own generation,
// make and take back. Moves at the last ply are counted, not played.
#include <cstdint>
#include <string>

#include "board/chessboard.h"

namespace orv {

uint64_t perft(Chessboard& board, int depth);
// Coordinate text of a move as the protocol writes it: e2e4, e7e8q, e1g1.
std::string coordinateText(const Move& m);

}  // namespace orv
