// Mate, stalemate and the draw rules.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/directions.h"

namespace orv {

int Chessboard::checkMate() {
  Move* list[MOVE_LIST_SIZE];
  const int saved = movecount;
  const int n = legalMoves(list);
  movecount = saved;
  if (n > 0) return 0;
  return isCheck() ? 1 : 2;
}

bool Chessboard::potentialCheckmate(int row, int col) const {
  const int kr = wturn ? wkingrow : bkingrow;
  const int kc = wturn ? wkingcol : bkingcol;
  const int32_t (*own)[12] = wturn ? wthreats : bthreats;
  const int32_t (*enemy)[12] = wturn ? bthreats : wthreats;
  if (own[row][col] != 0) {
    // Only the king can take the checker there, and it is defended.
    const bool onlyKingTakes = enemy[row][col] != 0 && std::abs(kr - row) <= 1 && std::abs(kc - col) <= 1 &&
                               own[row][col] == 1;
    if (!onlyKingTakes) return false;
  }
  for (const auto& s : directions::KING_STEPS) {
    const int r = kr + s[0], c = kc + s[1];
    const char x = board[r][c];
    const bool opponentPiece = wturn ? isBlackPiece(x) : isWhitePiece(x);
    if ((x == '.' || opponentPiece) && enemy[r][c] == 0) return false;
  }
  return true;
}

namespace {
int repetitions(const int64_t* keys, int movenr, std::size_t played) {
  if (played <= 7) return 0;
  const int64_t current = keys[movenr - 1];
  int count = 0;
  for (int i = movenr - 3; i >= 0; i -= 2)
    if (keys[i] == current) ++count;
  return count;
}
}  // namespace

bool Chessboard::isTwoFoldRepetition() const { return repetitions(hashKey.get(), movenr, movelist.size()) >= 1; }

bool Chessboard::isDrawByRepetition() const { return repetitions(hashKey.get(), movenr, movelist.size()) >= 2; }

bool Chessboard::isDrawByFiftyMoves() const {
  const std::size_t n = movelist.size();
  if (n <= 101) return false;
  for (std::size_t i = n - 1; i + 100 >= n; --i) {
    const Move* m = movelist[i];
    if (m->piece == 'P' || m->piece == 'p' || m->capture != '.') return false;
  }
  return true;
}

bool Chessboard::isDrawByInsufMat() const {
  int wb = 0, wn = 0, bb = 0, bn = 0;
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      switch (board[r][c]) {
        case 'p': case 'P': case 'r': case 'R': case 'q': case 'Q': return false;
        case 'b': ++wb; break;
        case 'n': ++wn; break;
        case 'B': ++bb; break;
        case 'N': ++bn; break;
        default: break;
      }
    }
  if (wb >= 2 || bb >= 2) return false;
  if (wb == 0 && bb == 0) return true;
  if (wb + wn <= 1 && bb + bn <= 1) return true;
  if (wb == 0 && wn == 2 && bn == 0) return true;
  if (bb == 0 && bn == 2 && wn == 0) return true;
  return false;
}

bool Chessboard::noMatePossible() const {
  int knights = 0, bishops = 0, lightBishops = 0;
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      switch (board[r][c]) {
        case 'p': case 'P': case 'r': case 'R': case 'q': case 'Q': return false;
        case 'n': case 'N': ++knights; break;
        case 'b': case 'B':
          ++bishops;
          if ((r + c) % 2 == 1) ++lightBishops;  // a1 = [2][2] is dark
          break;
        default: break;
      }
    }
  if (knights + bishops <= 1) return true;
  return knights == 0 && (lightBishops == 0 || lightBishops == bishops);
}

}  // namespace orv
