#pragma once
// Coordinate move text, the form both protocols write and read: origin file
// and rank, destination file and rank and, for a promotion, the new piece's
// letter (e2e4, e7e8q). Castling is the king's two-square move (e1g1), in a
// Chess960 game the king taking its own rook (e1h1, b8a8), en
// passant the pawn's move. The board's Move records are found from it by
// their squares among the legal moves; nothing here prints.
#include <optional>
#include <string>
#include <string_view>

#include "board/chessboard.h"
#include "board/move.h"

namespace orv {

// The text of a move: e2e4, e7e8q (the promotion letter in lower case), e1g1.
[[nodiscard]] std::string coordinateText(const Move& m);

// What a move text names, in board rows and columns (row = rank + 1,
// column 2 = file a), and the promotion character as written, if any.
struct MoveCoordinates {
  int orow = 0;
  int ocol = 0;
  int drow = 0;
  int dcol = 0;
  std::optional<char> promotion;
};

// Reads the strict form: 4 or 5 characters, files a-h, ranks 1-8 and a fifth
// character q, r, b or n in either case. False for anything else.
[[nodiscard]] bool readCoordinates(std::string_view text, MoveCoordinates& out);

// The legal move of the side to move with these squares, walking the board's
// legal moves in list order:
// - a promotion character given: the first move whose promotion letter is it,
//   without regard to case (a non-promotion keeps ' ', en passant '.');
// - none given: the first such move that is no promotion; for a promotion the
//   one to `promotionDefault` (either case), or the first in list order when
//   `promotionDefault` is 0.
// Null when no move fits.
[[nodiscard]] Move* findMove(Chessboard& cb, const MoveCoordinates& c, char promotionDefault);

// readCoordinates, then findMove; null when the text is not in the strict form.
[[nodiscard]] Move* findMove(Chessboard& cb, std::string_view text, char promotionDefault);

}  // namespace orv
