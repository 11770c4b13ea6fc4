#pragma once
// Leaf counts of the legal-move tree, through the board's own generation,
// make and take back. Moves at the last ply are counted, not played.
#include <cstdint>

#include "board/chessboard.h"

namespace orv {

uint64_t perft(Chessboard& board, int depth);

}  // namespace orv
