#include "xboard/notation.h"

#include <cctype>
#include <vector>

#include "board/castling.h"
#include "board/move_text.h"
#include "util/output.h"

namespace orv {

namespace {
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int fileInt(char letter, const std::string& cmd) {
  if (letter >= 'a' && letter <= 'h') return letter - 'a' + 2;
  printLine("Error in fileInt! command: " + cmd);
  return -1;
}

namespace {
// A Chess960 game's castling as xboard sends it, O-O or O-O-O (0-0, 0-0-0
// too): the legal castling of that side, or null.
Move* findCastlingText(Chessboard& cb, const std::string& line) {
  if (line != "O-O" && line != "O-O-O" && line != "0-0" && line != "0-0-0") return nullptr;
  const bool longSide = line.size() == 5;
  for (Move* m : cb.legalMoves())
    if (m->castle && isLongCastling(*m) == longSide) return m;
  return nullptr;
}

bool playParsed(Chessboard& cb, Move* m) {
  if (m == nullptr) return false;
  if (cb.movenr >= MAX_GAME_MOVENR) {
    printLine("Error: the game is too long, no further moves accepted");
    return false;
  }
  return cb.doMove(m);
}
}  // namespace

bool parse_move(Chessboard& cb, const std::string& line) {
  if (cb.chess960 && (line.starts_with("O-O") || line.starts_with("0-0"))) {
    printLine(line);
    return playParsed(cb, findCastlingText(cb, line));
  }
  if (line.size() < 4) return false;
  // The echo is for the log only; xboard takes any line of ours that begins
  // with "move " for the engine's move, so such a line is not repeated.
  if (line.compare(0, 5, "move ") != 0) printLine(line);

  const int ocol = fileInt(line[0], line);
  if (ocol < 0) return false;
  if (!isDigit(line[1])) {
    printLine("could not parse move: " + line);
    return false;
  }
  const int orow = line[1] - '0' + 1;
  const int dcol = fileInt(line[2], line);
  if (dcol < 0) return false;
  if (!isDigit(line[3])) {
    printLine("could not parse move: " + line);
    return false;
  }
  const int drow = line[3] - '0' + 1;
  // A fifth character, whatever it is, must match the move's promotion
  // letter; lines of 6 or more are matched on the squares alone, and without
  // a letter a promotion is the first of the list.
  MoveCoordinates squares{orow, ocol, drow, dcol, std::nullopt};
  if (line.size() == 5) squares.promotion = line[4];
  return playParsed(cb, findMove(cb, squares, 0));
}

std::string toWBMove(const Move& move) {
  if (move.castle) return isLongCastling(move) ? "O-O-O" : "O-O";
  return coordinateText(move);
}

Move* findLegalMove(Chessboard& cb, const Move* m) {
  if (m == nullptr) return nullptr;
  for (Move* legal : cb.legalMoves()) {
    if (legal->orow == m->orow && legal->ocol == m->ocol && legal->drow == m->drow &&
        legal->dcol == m->dcol && legal->promote == m->promote &&
        (!m->promote || upper(legal->promotion) == upper(m->promotion)))
      return legal;
  }
  return nullptr;
}

}  // namespace orv
