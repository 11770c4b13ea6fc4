// Legal-move generation in its fixed order, and the good captures of the
// quiescence search. Every move is a shared table instance.
#include <bit>
#include <cassert>
#include <cstring>

#include "board/chessboard.h"
#include "board/directions.h"
#include "util/output.h"

namespace orv {

using namespace directions;

namespace {
// One bit (the top bit of the file's byte) for every occupied square of a
// rank, files a..h in ascending byte order, so walking the bits from the
// lowest visits the squares in the generator's file order.
static_assert(std::endian::native == std::endian::little, "occupiedFiles reads a rank as a little-endian word");
inline uint64_t occupiedFiles(const char* rank) {
  uint64_t squares;
  std::memcpy(&squares, rank + 2, sizeof squares);
  const uint64_t x = squares ^ 0x2E2E2E2E2E2E2E2EULL;  // empty squares become zero bytes
  const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  return (((x & low7) + low7) | x) & ~low7;
}

// Calls walk(rays) with the rays of a bishop, rook or queen, in generation
// order (a queen walks the rook rays first, then the bishop rays).
template <class Walk>
inline void withRaysOf(char slider, Walk&& walk) {
  if (slider == 'b' || slider == 'B') walk(BISHOP_RAYS);
  else if (slider == 'r' || slider == 'R') walk(ROOK_RAYS);
  else walk(QUEEN_RAYS);
}

constexpr char WHITE_PROMOTIONS[4] = {'q', 'r', 'n', 'b'};
constexpr char BLACK_PROMOTIONS[4] = {'Q', 'R', 'N', 'B'};
}  // namespace

bool Chessboard::canMoveTo(int row, int col) const {
  const char c = board[row][col];
  if (c == '.') return true;
  if (c == '+') return false;
  return wturn ? !(c > 'a') : c > 'a';
}

bool Chessboard::canCaptureAt(int row, int col) const {
  const char c = board[row][col];
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (!letter) return false;
  return wturn ? !(c > 'a') : c > 'a';
}

// En passant is possible only right after the opponent's double push, and
// only from the position number 3 on.
template <class Sink>
void Chessboard::enPassantCaptures(Sink&& add) {
  if (movenr <= 2) return;
  const MoveTable& t = movetable;
  const Move* last = movelist.back();
  const bool white = wturn;
  const char pusher = white ? 'P' : 'p', taker = white ? 'p' : 'P';
  const int from = white ? 8 : 3, to = white ? 6 : 5;
  if (last->piece != pusher || last->orow != from || last->drow != to) return;
  if (board[to][last->dcol - 1] == taker) add(t.getEnPassant(white, last->dcol - 1, last->dcol));
  if (board[to][last->dcol + 1] == taker) add(t.getEnPassant(white, last->dcol + 1, last->dcol));
}

template <class Sink>
void Chessboard::generate(Sink&& add) {
  const MoveTable& t = movetable;
  // 1. En passant, right after the opponent's double push.
  enPassantCaptures(add);
  // 2. Castling: the king may not stand in, pass through or land in check;
  // the b-file square must be empty but may be attacked.
  if (wturn) {
    if (wcastleshort && board[2][7] == '.' && board[2][8] == '.' && bthreats[2][6] == 0 && bthreats[2][7] == 0 &&
        bthreats[2][8] == 0 && board[2][6] == 'k')
      add(t.getCastle(true, true));
    if (wcastlelong && board[2][3] == '.' && board[2][4] == '.' && board[2][5] == '.' && bthreats[2][6] == 0 &&
        bthreats[2][5] == 0 && bthreats[2][4] == 0 && board[2][6] == 'k')
      add(t.getCastle(true, false));
  } else {
    if (bcastleshort && board[9][7] == '.' && board[9][8] == '.' && wthreats[9][6] == 0 && wthreats[9][7] == 0 &&
        wthreats[9][8] == 0 && board[9][6] == 'K')
      add(t.getCastle(false, true));
    if (bcastlelong && board[9][3] == '.' && board[9][4] == '.' && board[9][5] == '.' && wthreats[9][6] == 0 &&
        wthreats[9][5] == 0 && wthreats[9][4] == 0 && board[9][6] == 'K')
      add(t.getCastle(false, false));
  }
  // 3. Board scan, rank 1 to rank 8, file a to file h.
  for (int r = 2; r <= 9; ++r) {
    for (uint64_t occupied = occupiedFiles(board[r]); occupied != 0; occupied &= occupied - 1) {
      const int c = 2 + std::countr_zero(occupied) / 8;
      const char p = board[r][c];
      if (wturn != (p > 'a')) continue;
      switch (p) {
        case 'p':
          if (r < 8) {
            if (board[r + 1][c] == '.') {
              add(t.getPawnMove(r, c, r + 1, c, 'p', '.', '.'));
              if (r == 3 && board[5][c] == '.') add(t.getPawnMove(3, c, 5, c, 'p', '.', '.'));
            }
            if (isBlackPiece(board[r + 1][c - 1])) add(t.getPawnMove(r, c, r + 1, c - 1, 'p', board[r + 1][c - 1], '.'));
            if (isBlackPiece(board[r + 1][c + 1])) add(t.getPawnMove(r, c, r + 1, c + 1, 'p', board[r + 1][c + 1], '.'));
          } else {
            if (board[r + 1][c] == '.')
              for (char pr : WHITE_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r + 1, c, 'p', '.', pr));
            for (int dc : {-1, 1})
              if (isBlackPiece(board[r + 1][c + dc]))
                for (char pr : WHITE_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r + 1, c + dc, 'p', board[r + 1][c + dc], pr));
          }
          break;
        case 'P':
          if (r > 3) {
            if (board[r - 1][c] == '.') {
              add(t.getPawnMove(r, c, r - 1, c, 'P', '.', '.'));
              if (r == 8 && board[6][c] == '.') add(t.getPawnMove(8, c, 6, c, 'P', '.', '.'));
            }
            if (board[r - 1][c - 1] > 'a') add(t.getPawnMove(r, c, r - 1, c - 1, 'P', board[r - 1][c - 1], '.'));
            if (board[r - 1][c + 1] > 'a') add(t.getPawnMove(r, c, r - 1, c + 1, 'P', board[r - 1][c + 1], '.'));
          } else {
            if (board[r - 1][c] == '.')
              for (char pr : BLACK_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r - 1, c, 'P', '.', pr));
            for (int dc : {-1, 1})
              if (board[r - 1][c + dc] > 'a')
                for (char pr : BLACK_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r - 1, c + dc, 'P', board[r - 1][c + dc], pr));
          }
          break;
        case 'n': case 'N':
          for (const auto& j : KNIGHT_JUMPS) {
            const int tr = r + j[0], tc = c + j[1];
            if (canMoveTo(tr, tc)) add(t.getMove(r, c, tr, tc, p, board[tr][tc]));
          }
          break;
        case 'b': case 'B': case 'r': case 'R': case 'q': case 'Q':
          withRaysOf(p, [&](const auto& rays) {
            for (const auto& d : rays) {
              int tr = r + d[0], tc = c + d[1];
              while (canMoveTo(tr, tc)) {
                const char target = board[tr][tc];
                add(t.getMove(r, c, tr, tc, p, target));
                if (target != '.') break;
                tr += d[0];
                tc += d[1];
              }
            }
          });
          break;
        case 'k': case 'K': {
          const int32_t (*enemy)[12] = p == 'k' ? bthreats : wthreats;
          for (const auto& s : KING_STEPS) {
            const int tr = r + s[0], tc = c + s[1];
            if (canMoveTo(tr, tc) && enemy[tr][tc] == 0) add(t.getMove(r, c, tr, tc, p, board[tr][tc]));
          }
          break;
        }
        default: break;
      }
    }
  }
}

int Chessboard::legalMoves(Move** list) {
  movecount = 0;
  const GateContext gate = gateContext();
  generate([this, list, &gate](Move* m) { addMoveGated(list, m, gate); });
  assert(movecount <= MAX_LEGAL_MOVES);
  list[movecount] = nullptr;
  return movecount;
}

std::vector<Move*> Chessboard::legalMoves() {
  std::vector<Move*> candidates;
  candidates.reserve(64);
  generate([&candidates](Move* m) {
    if (m != nullptr) candidates.push_back(m);
  });
  for (std::size_t i = candidates.size(); i-- > 0;) {
    Move* m = candidates[i];
    if (potentialCheckAfterMove(m) && checkAfterMove(m))
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    else
      m->check = givesCheck(m);
  }
  return candidates;
}

bool Chessboard::isLegalMove(const Move* m) const {
  if (m == nullptr) return false;
  if ((m->piece > 'a') != wturn) return false;
  if (board[m->orow][m->ocol] != m->piece) return false;
  if (board[m->drow][m->dcol] == m->capture) return true;
  return m->enpassant;
}

bool Chessboard::lesserValue(char attacker, char victim) {
  const char a = attacker >= 'a' && attacker <= 'z' ? static_cast<char>(attacker - 'a' + 'A') : attacker;
  const char v = victim >= 'a' && victim <= 'z' ? static_cast<char>(victim - 'a' + 'A') : victim;
  switch (a) {
    case 'B': case 'N': return v == 'P';
    case 'R': return !(v == 'R' || v == 'Q');
    case 'Q': return v != 'Q';
    case 'K': case 'P': return false;
    default:
      printLine(std::string("ERROR: lesserValue out of switch! ") + attacker);
      return true;
  }
}

int Chessboard::goodCaptures(Move** list) {
  movecount = 0;
  const GateContext gate = gateContext();
  const MoveTable& t = movetable;
  const int32_t (*own)[12] = wturn ? wthreats : bthreats;
  const int32_t (*enemy)[12] = wturn ? bthreats : wthreats;
  // A capture is good when the victim is worth at least the attacker, or when
  // the square has more attackers of ours than defenders of theirs.
  auto consider = [&](int r, int c, int tr, int tc, char piece, char attackerLetter) {
    const char victim = board[tr][tc];
    if (!lesserValue(attackerLetter, victim) || enemy[tr][tc] < own[tr][tc])
      addMoveGated(list, t.getMove(r, c, tr, tc, piece, victim), gate);
  };
  enPassantCaptures([this, list, &gate](Move* m) { addMoveGated(list, m, gate); });
  for (int r = 2; r <= 9; ++r) {
    for (uint64_t occupied = occupiedFiles(board[r]); occupied != 0; occupied &= occupied - 1) {
      const int c = 2 + std::countr_zero(occupied) / 8;
      const char p = board[r][c];
      if (wturn != (p > 'a')) continue;
      switch (p) {
        case 'p':
          if (r < 8) {
            for (int dc : {-1, 1})
              if (isBlackPiece(board[r + 1][c + dc])) addMoveGated(list, t.getPawnMove(r, c, r + 1, c + dc, 'p', board[r + 1][c + dc], '.'), gate);
          } else {
            if (board[r + 1][c] == '.') addMoveGated(list, t.getPawnMove(r, c, r + 1, c, 'p', '.', 'q'), gate);
            for (int dc : {-1, 1})
              if (isBlackPiece(board[r + 1][c + dc])) addMoveGated(list, t.getPawnMove(r, c, r + 1, c + dc, 'p', board[r + 1][c + dc], 'q'), gate);
          }
          break;
        case 'P':
          if (r > 3) {
            for (int dc : {-1, 1})
              if (board[r - 1][c + dc] > 'a') addMoveGated(list, t.getPawnMove(r, c, r - 1, c + dc, 'P', board[r - 1][c + dc], '.'), gate);
          } else {
            if (board[r - 1][c] == '.') addMoveGated(list, t.getPawnMove(r, c, r - 1, c, 'P', '.', 'Q'), gate);
            for (int dc : {-1, 1})
              if (board[r - 1][c + dc] > 'a') addMoveGated(list, t.getPawnMove(r, c, r - 1, c + dc, 'P', board[r - 1][c + dc], 'Q'), gate);
          }
          break;
        case 'n': case 'N':
          for (const auto& j : KNIGHT_JUMPS) {
            const int tr = r + j[0], tc = c + j[1];
            if (canCaptureAt(tr, tc)) consider(r, c, tr, tc, p, 'N');
          }
          break;
        case 'b': case 'B': case 'r': case 'R': case 'q': case 'Q':
          withRaysOf(p, [&](const auto& rays) {
            // Walked by flat index over the 144 cells; the frame ends a ray.
            const char* cells = &board[0][0];
            for (const auto& d : rays) {
              const int step = d[0] * 12 + d[1];
              int at = r * 12 + c + step;
              while (cells[at] == '.') at += step;
              const char target = cells[at];
              if (target != '+' && (target > 'a') != wturn) consider(r, c, at / 12, at % 12, p, p);
            }
          });
          break;
        case 'k': case 'K':
          for (const auto& s : KING_STEPS) {
            const int tr = r + s[0], tc = c + s[1];
            if (canCaptureAt(tr, tc) && enemy[tr][tc] == 0) addMoveGated(list, t.getMove(r, c, tr, tc, p, board[tr][tc]), gate);
          }
          break;
        default: break;
      }
    }
  }
  list[movecount] = nullptr;
  return movecount;
}

}  // namespace orv
