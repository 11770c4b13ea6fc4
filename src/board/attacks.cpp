// Attack maps, check detection and the legality gate.
#include <cstdlib>
#include <cstring>

#include "board/chessboard.h"
#include "util/output.h"

namespace orv {

namespace {
constexpr int KNIGHT_JUMPS[8][2] = {{2, -1}, {2, 1}, {1, -2}, {1, 2}, {-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}};
constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {1, -1}, {0, 1}, {0, -1}, {-1, 0}, {-1, -1}, {-1, 1}};
constexpr int DIAGONALS[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
constexpr int LINES[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};

void addPieceAttacks(const char grid[12][12], int row, int col, char piece, int32_t (*t)[12]) {
  switch (piece) {
    case 'p': ++t[row + 1][col - 1]; ++t[row + 1][col + 1]; break;
    case 'P': ++t[row - 1][col - 1]; ++t[row - 1][col + 1]; break;
    case 'n': case 'N':
      for (const auto& j : KNIGHT_JUMPS) ++t[row + j[0]][col + j[1]];
      break;
    case 'k': case 'K':
      for (const auto& s : KING_STEPS) ++t[row + s[0]][col + s[1]];
      break;
    case 'b': case 'B':
      for (const auto& d : DIAGONALS) Chessboard::addThreats2(grid, row, col, t, d[0], d[1]);
      break;
    case 'r': case 'R':
      for (const auto& d : LINES) Chessboard::addThreats2(grid, row, col, t, d[0], d[1]);
      break;
    case 'q': case 'Q':
      for (const auto& d : LINES) Chessboard::addThreats2(grid, row, col, t, d[0], d[1]);
      for (const auto& d : DIAGONALS) Chessboard::addThreats2(grid, row, col, t, d[0], d[1]);
      break;
    default: break;
  }
}
}  // namespace

void Chessboard::addThreats2(const char grid[12][12], int row, int col, int32_t (*threats)[12], int dRow, int dCol) {
  int r = row + dRow, c = col + dCol;
  while (grid[r][c] == '.') {
    ++threats[r][c];
    r += dRow;
    c += dCol;
  }
  if (grid[r][c] != '+') ++threats[r][c];
}

void Chessboard::findThreats(int mode) {
  wthreats = oldwthreats[movenr];
  bthreats = oldbthreats[movenr];
  // Whole maps are cleared or copied: frame cells are never read, and one
  // block copy is cheaper than 64 cell copies.
  if (mode == 0) {
    std::memset(wthreats, 0, sizeof(ThreatMap));
    std::memset(bthreats, 0, sizeof(ThreatMap));
  } else if (mode == 1) {
    std::memset(wthreats, 0, sizeof(ThreatMap));
    std::memcpy(bthreats, oldbthreats[movenr - 1], sizeof(ThreatMap));
  } else {
    std::memset(bthreats, 0, sizeof(ThreatMap));
    std::memcpy(wthreats, oldwthreats[movenr - 1], sizeof(ThreatMap));
  }
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      const char c = board[row][col];
      if (c == '.') continue;
      const bool white = c > 'a';
      if (white) {
        if (mode != 2) addPieceAttacks(board, row, col, c, wthreats);
      } else {
        if (mode != 1) addPieceAttacks(board, row, col, c, bthreats);
      }
    }
}

bool Chessboard::isCheck() const {
  return wthreats[bkingrow][bkingcol] != 0 || bthreats[wkingrow][wkingcol] != 0;
}

bool Chessboard::potentialCheckAfterMove(const Move* m) const {
  if (m == nullptr) {
    std::string diag;
    for (const Move* played : movelist) printLine(played->toString());
    printLine(toString());
    return true;
  }
  if (isCheck()) return true;
  // Taking en passant removes a second pawn from the board, which can open a
  // line onto the king that passes through neither the origin nor the
  // destination: every en-passant capture gets the exact test.
  if (m->enpassant) return true;
  const int32_t (*enemy)[12] = wturn ? bthreats : wthreats;
  if (enemy[m->orow][m->ocol] == 0) return false;
  const int kr = wturn ? wkingrow : bkingrow;
  const int kc = wturn ? wkingcol : bkingcol;
  return kr == m->orow || kc == m->ocol || kr - kc == m->orow - m->ocol || kr + kc == m->orow + m->ocol;
}

bool Chessboard::checkAfterMove(Move* m) {
  int kr, kc;
  if (m->piece == 'k') {
    if (bthreats[m->drow][m->dcol] != 0) return true;
    kr = m->drow; kc = m->dcol;
  } else if (m->piece == 'K') {
    if (wthreats[m->drow][m->dcol] != 0) return true;
    kr = m->drow; kc = m->dcol;
  } else {
    if (isCheck()) return checkAfterMoveOld(m);
    kr = wturn ? wkingrow : bkingrow;
    kc = wturn ? wkingcol : bkingcol;
  }
  const char enemyBishop = wturn ? 'B' : 'b';
  const char enemyRook = wturn ? 'R' : 'r';
  const char enemyQueen = wturn ? 'Q' : 'q';
  tryMove(m);
  bool attacked = false;
  for (const auto& d : DIAGONALS) {
    int r = kr + d[0], c = kc + d[1];
    while (board[r][c] == '.') { r += d[0]; c += d[1]; }
    if (board[r][c] == enemyBishop || board[r][c] == enemyQueen) { attacked = true; break; }
  }
  if (!attacked)
    for (const auto& d : LINES) {
      int r = kr + d[0], c = kc + d[1];
      while (board[r][c] == '.') { r += d[0]; c += d[1]; }
      if (board[r][c] == enemyRook || board[r][c] == enemyQueen) { attacked = true; break; }
    }
  unTryMove(m);
  return attacked;
}

bool Chessboard::checkAfterMoveOld(Move* m) {
  hash = false;
  const bool moverWhite = wturn;
  if (!doMove(m)) {
    hash = true;
    return true;  // no room to try it: treat as not playable
  }
  bool result;
  const bool moverAttacked = moverWhite ? bthreats[wkingrow][wkingcol] != 0 : wthreats[bkingrow][bkingcol] != 0;
  if (moverAttacked) {
    result = true;
  } else {
    result = false;
    m->check = moverWhite ? wthreats[bkingrow][bkingcol] != 0 : bthreats[wkingrow][wkingcol] != 0;
  }
  undoMove();
  hash = true;
  return result;
}

}  // namespace orv
