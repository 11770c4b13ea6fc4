#include "board/move.h"

namespace orv {

namespace {
std::string fileLetter(int col) {
  if (col < 2 || col > 9) return "";
  return std::string(1, static_cast<char>('a' + col - 2));
}
}  // namespace

std::string Move::toString() const {
  if (castle) return dcol == castling_squares::LONG_KING_TO ? "0-0-0" : "0-0";
  std::string s;
  if (piece == 'p' || piece == 'P') {
    s += ' ';
  } else {
    s += static_cast<char>(piece >= 'a' && piece <= 'z' ? piece - 'a' + 'A' : piece);
  }
  s += fileLetter(ocol);
  s += std::to_string(orow - 1);
  s += capture != '.' ? " x " : " - ";
  s += fileLetter(dcol);
  s += std::to_string(drow - 1);
  return s;
}

}  // namespace orv
