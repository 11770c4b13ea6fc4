#pragma once
// The xboard side of move text: the opponent's lines read with the
// protocol's own messages, and the engine's moves written with castling as
// O-O / O-O-O. The coordinate text itself is board/move_text.h.
#include <string>

#include "board/chessboard.h"
#include "board/move.h"
#include "search/settings.h"

namespace orv {

// Board column of a file letter: 'a' -> 2 ... 'h' -> 9. Any other character
// prints "Error in fileInt! command: " with `cmd` and returns -1.
int fileInt(char letter, const std::string& cmd);

// Echoes `line` (4 characters or more), finds the legal move it names and
// plays it. False, with the board unchanged, when the line names none.
bool parse_move(Chessboard& cb, const std::string& line);

// Protocol text of a move of the board's legal-move list.
std::string toWBMove(const Move& move);

// The move of the board's legal-move list with the same squares and
// promotion as `m`, or null.
Move* findLegalMove(Chessboard& cb, const Move* m);

}  // namespace orv
