#include "board/fen_text.h"

#include <cstdlib>

#include "board/castling.h"
#include "board/chessboard.h"

namespace orv {

std::string fenText(const Chessboard& b, CastlingNotation notation) {
  std::string fen;
  for (int row = 9; row >= 2; --row) {
    int empty = 0;
    for (int col = 2; col <= 9; ++col) {
      const char c = b.board[row][col];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      // The board writes White in lower case, FEN in upper case.
      fen += Chessboard::isWhitePiece(c) ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c - 'A' + 'a');
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (row > 2) fen += '/';
  }
  fen += b.wturn ? " w " : " b ";

  const int held = static_cast<int>(b.castleStatus.back() - b.cStats.data());
  std::string rights;
  for (const CastlingSide& side : b.castling) {
    if ((held & side.right) == 0) continue;
    if (!b.chess960) {
      rights += side.fenLetter;
      continue;
    }
    // Chess960: the rook's file (Shredder-FEN), or in X-FEN K or Q when it
    // is the outermost rook on its side of the king.
    const bool white = side.row == castling_squares::WHITE_ROW;
    bool outermost = true;
    const int step = side.isShort() ? 1 : -1;
    for (int c = side.rookFromCol + step; c >= 2 && c <= 9; c += step)
      if (b.board[side.row][c] == side.rook) outermost = false;
    char letter = static_cast<char>('a' + side.rookFromCol - 2);
    if (notation == CastlingNotation::XFen && outermost) letter = side.isShort() ? 'k' : 'q';
    rights += white ? static_cast<char>(letter - 'a' + 'A') : letter;
  }
  fen += rights.empty() ? "-" : rights;

  // After a double push the square passed over, as FEN has always written it
  // (whether or not a pawn stands ready to take there).
  std::string ep = "-";
  if (!b.movelist.empty()) {
    const Move* last = b.movelist.back();
    if ((last->piece == 'p' || last->piece == 'P') && std::abs(last->drow - last->orow) == 2) {
      ep = std::string(1, static_cast<char>('a' + last->ocol - 2)) +
           static_cast<char>('1' + (last->orow + last->drow) / 2 - 2);
    }
  }
  fen += ' ' + ep;

  int quiet = 0;
  for (auto it = b.movelist.rbegin(); it != b.movelist.rend(); ++it) {
    const Move* m = *it;
    if (m->piece == 'p' || m->piece == 'P' || m->capture != '.') break;
    ++quiet;
  }
  const int plies = b.movenr - 1;
  const int fullmove = (plies + (b.wturn ? 0 : -1)) / 2 + 1;
  fen += ' ' + std::to_string(quiet) + ' ' + std::to_string(fullmove < 1 ? 1 : fullmove);
  return fen;
}

}  // namespace orv
