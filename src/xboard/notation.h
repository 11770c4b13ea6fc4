#pragma once
// Coordinate move text of the protocol (e2e4, e7e8q; castling is received as
// the king's move and sent as O-O / O-O-O) and the board's Move records.
#include <string>

#include "board/chessboard.h"
#include "board/move.h"

namespace orv {

// Game moves are refused from this position number on, so that a search on
// top of the game always has room in the board's line.
constexpr int MAX_GAME_MOVENR = Chessboard::MAX_GAME_LENGTH - 300;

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
