#include "board/move_text.h"

namespace orv {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

std::string coordinateText(const Move& m) {
  std::string s;
  s += static_cast<char>('a' + m.ocol - 2);
  s += static_cast<char>('0' + m.orow - 1);
  // Chess960 castling: the king takes its own rook.
  s += static_cast<char>('a' + (m.chess960 ? m.rookFromCol : m.dcol) - 2);
  s += static_cast<char>('0' + m.drow - 1);
  if (m.promote) s += static_cast<char>(m.promotion >= 'A' && m.promotion <= 'Z' ? m.promotion - 'A' + 'a' : m.promotion);
  return s;
}

bool readCoordinates(std::string_view text, MoveCoordinates& out) {
  if (text.size() < 4 || text.size() > 5) return false;
  if (!isFile(text[0]) || !isRank(text[1]) || !isFile(text[2]) || !isRank(text[3])) return false;
  MoveCoordinates c;
  c.ocol = text[0] - 'a' + 2;
  c.orow = text[1] - '0' + 1;
  c.dcol = text[2] - 'a' + 2;
  c.drow = text[3] - '0' + 1;
  if (text.size() == 5) {
    const char p = upper(text[4]);
    if (p != 'Q' && p != 'R' && p != 'B' && p != 'N') return false;
    c.promotion = text[4];
  }
  out = c;
  return true;
}

Move* findMove(Chessboard& cb, const MoveCoordinates& c, char promotionDefault) {
  for (Move* m : cb.legalMoves()) {
    // A Chess960 castling is named by the king's square and its rook's.
    const int dcol = m->chess960 ? m->rookFromCol : m->dcol;
    if (m->orow != c.orow || m->ocol != c.ocol || m->drow != c.drow || dcol != c.dcol) continue;
    if (c.promotion) {
      if (upper(m->promotion) == upper(*c.promotion)) return m;
    } else if (!m->promote || promotionDefault == 0 || upper(m->promotion) == upper(promotionDefault)) {
      return m;
    }
  }
  return nullptr;
}

Move* findMove(Chessboard& cb, std::string_view text, char promotionDefault) {
  MoveCoordinates c;
  return readCoordinates(text, c) ? findMove(cb, c, promotionDefault) : nullptr;
}

}  // namespace orv
