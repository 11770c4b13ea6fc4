#include "xboard/notation.h"

#include <cctype>
#include <vector>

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

bool parse_move(Chessboard& cb, const std::string& line) {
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
  const bool hasPromotion = line.size() == 5;
  const char promotion = hasPromotion ? upper(line[4]) : ' ';

  for (Move* m : cb.legalMoves()) {
    if (m->orow != orow || m->ocol != ocol || m->drow != drow || m->dcol != dcol) continue;
    if (hasPromotion && upper(m->promotion) != promotion) continue;
    if (cb.movenr >= MAX_GAME_MOVENR) {
      printLine("Error: the game is too long, no further moves accepted");
      return false;
    }
    return cb.doMove(m);
  }
  return false;
}

std::string toWBMove(const Move& move) {
  if (move.castle) return move.dcol == 4 ? "O-O-O" : "O-O";
  std::string text;
  text += static_cast<char>('a' + move.ocol - 2);
  text += std::to_string(move.orow - 1);
  text += static_cast<char>('a' + move.dcol - 2);
  text += std::to_string(move.drow - 1);
  if (move.promote)
    text += static_cast<char>(std::tolower(static_cast<unsigned char>(move.promotion)));
  return text;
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
