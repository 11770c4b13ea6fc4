#pragma once
// Decides whether the game on the board has ended and claims the result.
#include "board/chessboard.h"

namespace orv {

// Prints the result line and returns true when the game is over: mate,
// stalemate, repetition, a position where no mate is possible any more, or
// the fifty-move rule, tested in that order. Changes nothing else.
bool gameOver(Chessboard& cb);

}  // namespace orv
