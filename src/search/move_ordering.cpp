// Move ordering: every move of a node's list gets a score, lowest first.
// Table moves lead; then exchange hints from the two attack maps, piece
// placement, checks, promotions, the killer and the history.
#include <cmath>
#include <utility>

#include "eval/weights.h"
#include "search/orv.h"

namespace orv {

namespace {

// Fixed places for the two moves the transposition table remembers.
constexpr float TABLE_MOVE = -100.0f;
constexpr float TABLE_SECOND_MOVE = -90.0f;
constexpr float MULTIPLIER = 1.5f;
constexpr float CENTRE = 5.5f;
constexpr float ROOK_CENTRE_DIVISOR = 26.0f;
constexpr float QUEEN_CENTRE_DIVISOR = 32.0f;
constexpr float CASTLING_BONUS = 0.25f;
constexpr float KING_MOVE_PENALTY = 0.1f;

// One QuickSort partition of [lo, hi] around the middle key. The order of
// moves with equal scores is part of the search's behaviour, so every sort
// here takes exactly these steps. `key(i)` reads a score; `exchange(i, j)`
// swaps everything that travels with it. Leaves i and j where the two
// halves [lo, j] and [i, hi] begin and end.
template <class Key, class Exchange>
inline void partition(int lo, int hi, int& i, int& j, Key&& key, Exchange&& exchange) {
  const float pivot = key((lo + hi) / 2);
  i = lo;
  j = hi;
  while (i <= j) {
    while (i < hi && key(i) < pivot) ++i;
    while (j > lo && pivot < key(j)) --j;
    if (i <= j) {
      exchange(i, j);
      ++i;
      --j;
    }
  }
}

// QuickSort over a copy of the scores kept next to the list: the same steps
// and the same result as sorting by the moves' score fields, without a
// pointer chase into the move tables for every comparison.
void sortByKeys(float* keys, Move** a, int lo, int hi) {
  while (lo < hi) {
    int i, j;
    partition(lo, hi, i, j, [keys](int k) { return keys[k]; }, [keys, a](int x, int y) {
      std::swap(keys[x], keys[y]);
      Orv::swap(a, x, y);
    });
    if (lo < j) sortByKeys(keys, a, lo, j);
    lo = i;
  }
}

}  // namespace

void Orv::templistSort(Move** list, int ply, int n) {
  if (n <= 0) return;
  float keys[MAX_MOVES];
  scoreMoves(list, ply, n, keys);
  if (n != 1) sortByKeys(keys, list, 0, n - 1);
}

void Orv::scoreMoves(Move** list, int ply, int n, float* keys, const HashValue* known) {
  const Chessboard& b = *cb;
  const auto own = b.wturn ? b.wthreats : b.bthreats;
  const auto opp = b.wturn ? b.bthreats : b.wthreats;
  const auto& board = b.board;

  Move* tableMove = nullptr;
  Move* secondMove = nullptr;
  if (const HashValue* e = known != nullptr ? known : htable64.get(b.getHashKey())) {
    tableMove = e->move;
    secondMove = e->nextBestMove;
  }
  Move* killer = nullptr;
  if (ply < KillerMoves::PLIES && killermoves.hasKiller(ply)) killer = killermoves.get(ply);
  const float totalMaterial = b.whiteMaterial + b.blackMaterial;
  // Every move of the list is the side to move's: one history row serves all.
  const float* historyRow = history.row(History::color(b.wturn ? 'p' : 'P'), ply);

  for (int i = 0; i < n; ++i) {
    Move* m = list[i];
    if (m == tableMove) {
      m->score = keys[i] = TABLE_MOVE;
      continue;
    }
    if (m == secondMove) {
      m->score = keys[i] = TABLE_SECOND_MOVE;
      continue;
    }
    float s = 0.0f;
    if (killer != nullptr && m == killer) s -= sort[0];

    const int dr = m->drow, dc = m->dcol, orow = m->orow, oc = m->ocol;
    const char piece = m->piece;
    const float moverVal = static_cast<float>(pieceVal(piece));
    const int ownD = own[dr][dc], oppD = opp[dr][dc];

    // Destination.
    if (m->capture != '.') {
      if (oppD == 0) {
        s -= static_cast<float>(pieceVal(m->capture)) + sort[1];
      } else {
        const float gain = static_cast<float>(pieceVal(m->capture) - pieceVal(piece));
        s -= ownD > oppD ? gain + sort[2] : gain + sort[3];
      }
    } else if (oppD > 0) {
      if (ownD == 1) {
        s += moverVal;
      } else if (oppD >= ownD) {
        s += moverVal / sort[4];
      } else {
        const bool pawnGuards = b.wturn ? (board[dr + 1][dc + 1] == 'P' || board[dr + 1][dc - 1] == 'P')
                                        : (board[dr - 1][dc + 1] == 'p' || board[dr - 1][dc - 1] == 'p');
        const bool risky = pawnGuards || piece == 'q' || piece == 'Q' || piece == 'r' || piece == 'R';
        if (risky && piece != 'p' && piece != 'P') {
          s += moverVal / sort[6];
        } else {
          s += sort[5];
        }
      }
    } else if (piece == 'p') {
      if (board[dr + 1][dc + 1] != '.' || board[dr + 1][dc - 1] != '.') s -= sort[7];
    } else if (piece == 'P') {
      if (board[dr - 1][dc + 1] != '.' || board[dr - 1][dc - 1] != '.') s -= sort[7];
    }

    // Origin: moving a piece out of an attack.
    const int ownO = own[orow][oc], oppO = opp[orow][oc];
    if (oppO > 0) {
      if (ownO == 0) {
        s -= moverVal + sort[8];
      } else if (ownO < oppO) {
        s -= moverVal / sort[9];
      } else if (ownO == oppO) {
        s -= moverVal / sort[10];
      } else {
        s -= moverVal / sort[11];
      }
    }

    s *= MULTIPLIER;

    // Piece placement; black pieces read the tables from their own side.
    const bool black = piece < 'a';
    const int tdr = black ? 11 - dr : dr;
    const int tor = black ? 11 - orow : orow;
    switch (piece) {
      case 'p': case 'P':
        if (dc >= 4 && dc <= 7) s -= weights.PAWNPUSH;
        break;
      case 'n': case 'N':
        s -= static_cast<float>(knightsCentrality[tdr][dc] - knightsCentrality[tor][oc]) * weights.KNIGHTSC;
        if (ownD > 1) s -= weights.GUARDED_PIECE;
        break;
      case 'b': case 'B':
        s -= static_cast<float>(bishopsCentrality[tdr][dc] - bishopsCentrality[tor][oc]) * weights.BISHOPSC;
        if (ownD > 1) s -= weights.GUARDED_PIECE;
        break;
      case 'r': case 'R':
        s += (std::fabs(static_cast<float>(dr) - CENTRE) + std::fabs(static_cast<float>(dc) - CENTRE)) /
             ROOK_CENTRE_DIVISOR;
        if (ownD > 1) s -= weights.GUARDED_PIECE;
        break;
      case 'q': case 'Q':
        s += (std::fabs(static_cast<float>(dr) - CENTRE) + std::fabs(static_cast<float>(dc) - CENTRE)) /
             QUEEN_CENTRE_DIVISOR;
        break;
      case 'k': case 'K':
        if (m->castle) {
          s -= CASTLING_BONUS;
        } else if (totalMaterial < weights.ENDGAME) {
          s -= static_cast<float>(kingsCentrality[tdr][dc] - kingsCentrality[tor][oc]) * weights.KINGSC;
        } else {
          s += KING_MOVE_PENALTY;
        }
        break;
      default:
        break;
    }

    if (m->check) {
      if (oppD == 0) {
        s -= sort[12];
      } else if (ownD > oppD) {
        s -= sort[13];
      } else if (oppD == 1) {
        s -= sort[14];
      } else {
        s -= sort[15];
      }
    }
    if (m->promote) s -= static_cast<float>(pieceVal(m->promotion) - 1);
    const float past = historyRow == nullptr
                           ? 0.0f
                           : historyRow[(8 * (orow - 2) + (oc - 2)) * 64 + 8 * (dr - 2) + (dc - 2)];
    s -= History::unit * past;
    m->score = keys[i] = s;
  }
}

// The lazy form of the sort: a row's pending parts wait on a stack, leftmost
// on top. Each part is split by exactly the step sortByKeys takes on it, and a
// part's steps depend on nothing outside it, so finishing the parts in any
// amount, left to right, ends in the same order as sorting the whole row at
// once. The check flags travel with their moves.
void Orv::orderMoves(Move** list, int ply, int n, const HashValue* known) {
  bool* checks = checkingMove[ply].data();
  for (int i = 0; i < n; ++i) checks[i] = list[i]->check;
  RowOrder& o = rowOrder[ply];
  o.list = list;
  o.top = 0;
  o.ready = n;
  if (n <= 0) return;
  scoreMoves(list, ply, n, o.keys.data(), known);
  if (n == 1) return;
  o.ready = 0;
  o.lo[0] = 0;
  o.hi[0] = n - 1;
  o.top = 1;
}

void Orv::settleOrder(RowOrder& o, bool* checks, int k) {
  float* keys = o.keys.data();
  Move** a = o.list;
  while (o.ready <= k && o.top > 0) {
    --o.top;
    const int lo = o.lo[o.top], hi = o.hi[o.top];
    int i, j;
    partition(lo, hi, i, j, [keys](int k) { return keys[k]; }, [keys, a, checks](int x, int y) {
      std::swap(keys[x], keys[y]);
      swap(a, x, y);
      std::swap(checks[x], checks[y]);
    });
    if (i < hi) {
      o.lo[o.top] = i;
      o.hi[o.top] = hi;
      ++o.top;
    }
    if (lo < j) {
      o.lo[o.top] = lo;
      o.hi[o.top] = j;
      ++o.top;
    } else {
      o.ready = i < hi ? i : hi + 1;
    }
  }
}

void Orv::QuickSort(Move** a, int lo, int hi) {
  while (lo < hi) {
    int i, j;
    partition(lo, hi, i, j, [a](int k) { return a[k]->score; }, [a](int x, int y) { swap(a, x, y); });
    if (lo < j) QuickSort(a, lo, j);
    lo = i;
  }
}

}  // namespace orv
