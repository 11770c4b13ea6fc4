// Move ordering: every move of a node's list gets a score, lowest first.
// Table moves lead; then exchange hints from the two attack maps, piece
// placement, checks, promotions, the killer and the history.
#include <array>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// What the placement term of a moving letter looks at.
enum Kind : uint8_t { OTHER, WHITE_PAWN, BLACK_PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING };

// What scoring needs of a moving letter: its value as a float, its kind,
// and its side (0 White, 1 Black).
struct Letter {
  float value;
  uint8_t kind;
  uint8_t side;
};

constexpr std::array<Letter, 256> letters = [] {
  std::array<Letter, 256> l{};
  for (int c = 0; c < 256; ++c) l[c] = {static_cast<float>(PIECE_VALUES[c]), OTHER, c < 'a' ? uint8_t{1} : uint8_t{0}};
  l['p'].kind = WHITE_PAWN;
  l['P'].kind = BLACK_PAWN;
  l['n'].kind = l['N'].kind = KNIGHT;
  l['b'].kind = l['B'].kind = BISHOP;
  l['r'].kind = l['R'].kind = ROOK;
  l['q'].kind = l['Q'].kind = QUEEN;
  l['k'].kind = l['K'].kind = KING;
  return l;
}();

// Square tables of the placement term over the 12 x 12 grid, flat
// (row * 12 + col). The centrality tables come in two copies, as each side
// reads them from its own side of the board: [0] White, [1] Black.
struct PlacementTables {
  std::array<std::array<int32_t, 144>, 2> knight, bishop, king;
  std::array<float, 144> rookCentre, queenCentre;  // the whole term, by destination
  // The largest centrality gain of a knight, bishop or king move between
  // two squares of the board.
  int32_t knightGain = 0, bishopGain = 0, kingGain = 0;
};

int32_t largestGain(const int32_t table[12][12]) {
  int32_t lo = table[2][2], hi = table[2][2];
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      if (table[r][c] < lo) lo = table[r][c];
      if (table[r][c] > hi) hi = table[r][c];
    }
  return hi - lo;
}

PlacementTables buildPlacementTables() {
  PlacementTables t{};
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      const int sq = r * 12 + c;
      t.knight[0][sq] = knightsCentrality[r][c];
      t.knight[1][sq] = knightsCentrality[11 - r][c];
      t.bishop[0][sq] = bishopsCentrality[r][c];
      t.bishop[1][sq] = bishopsCentrality[11 - r][c];
      t.king[0][sq] = kingsCentrality[r][c];
      t.king[1][sq] = kingsCentrality[11 - r][c];
      const float away = std::fabs(static_cast<float>(r) - CENTRE) + std::fabs(static_cast<float>(c) - CENTRE);
      t.rookCentre[sq] = away / ROOK_CENTRE_DIVISOR;
      t.queenCentre[sq] = away / QUEEN_CENTRE_DIVISOR;
    }
  t.knightGain = largestGain(knightsCentrality);
  t.bishopGain = largestGain(bishopsCentrality);
  t.kingGain = largestGain(kingsCentrality);
  return t;
}

// The centrality tables are constants, set before any dynamic initialisation.
const PlacementTables placement = buildPlacementTables();

// Read for the history term where the history keeps no entries (deep plies):
// 2.37 x 0 subtracted leaves every score as it is.
const std::array<float, 64 * 64> noHistory{};

// One QuickSort partition of [lo, hi] around the middle key. The order of
// moves with equal scores is part of the search's behaviour, so every sort
// here takes exactly these steps. `key(i)` reads a score; `exchange(i, j)`
// swaps everything that travels with it. Leaves i and j where the two
// halves [lo, j] and [i, hi] begin and end.
//
// The scans need no bounds: in the first round the pivot's own key stops
// both of them at the middle at the latest, and after every exchange the
// key just put at j stops the next upward scan (it is not below the pivot)
// and the key put at i the next downward one. So they stop exactly where
// scans bounded by lo and hi would.
template <class Key, class Exchange>
inline void partition(int lo, int hi, int& i, int& j, Key&& key, Exchange&& exchange) {
  const float pivot = key((lo + hi) / 2);
  i = lo;
  j = hi;
  while (i <= j) {
    while (key(i) < pivot) ++i;
    while (pivot < key(j)) --j;
    if (i <= j) {
      exchange(i, j);
      ++i;
      --j;
    }
  }
}

// The same partition over a row of entries, scanning with pointers. The
// downward scan may end one place before lo, so e[-1] must exist (the rows
// keep a spare entry in front).
inline void partitionEntries(Orv::OrderEntry* e, int lo, int hi, int& i, int& j) {
  const float pivot = e[(lo + hi) / 2].key;
  Orv::OrderEntry* up = e + lo;
  Orv::OrderEntry* down = e + hi;
  while (up <= down) {
    while (up->key < pivot) ++up;
    while (pivot < down->key) --down;
    if (up <= down) {
      std::swap(*up, *down);
      ++up;
      --down;
    }
  }
  i = static_cast<int>(up - e);
  j = static_cast<int>(down - e);
}

// QuickSort of a row of entries by key.
void sortEntries(Orv::OrderEntry* e, int lo, int hi) {
  while (lo < hi) {
    int i, j;
    partitionEntries(e, lo, hi, i, j);
    if (lo < j) sortEntries(e, lo, j);
    lo = i;
  }
}

}  // namespace

Orv::RowContext Orv::rowContext(int ply, const HashValue* known) {
  RowContext c;
  const HashValue* e = known != nullptr ? known : probeTable(SearchTable::SPARE_SLOT);
  if (e != nullptr) {
    c.tableMove = e->move;
    c.secondMove = e->nextBestMove;
  }
  if (ply < KillerMoves::PLIES && killermoves.hasKiller(ply)) c.killer = killermoves.get(ply);
  return c;
}

// Every score but the table moves' is a sum of bounded terms: the killer,
// destination and origin terms (x 1.5), piece placement, check, promotion
// (at most a queen's 9 - 1) and 2.37 x a history entry, which is an
// average of values of at most 21. When the bound on how far below zero
// they can reach keeps clear of the table move's -100, with a margin for
// the rounding of a few float operations, that move is alone at the head
// of every sorted row it is in.
bool Orv::tableMoveAlwaysFirst() {
  // The answer is kept with the weights it was worked out for.
  std::array<float, 21> now;
  std::copy(sort.begin(), sort.end(), now.begin());
  const EvalWeights& inPlay = weightsInUse();
  now[16] = inPlay.GUARDED_PIECE;
  now[17] = inPlay.PAWNPUSH;
  now[18] = inPlay.KNIGHTSC;
  now[19] = inPlay.BISHOPSC;
  now[20] = inPlay.KINGSC;
  if (std::memcmp(now.data(), leadWeights.data(), sizeof now) != 0) {
    leadWeights = now;
    leadKnown = tableMoveBound();
  }
  return leadKnown;
}

bool Orv::tableMoveBound() const {
  const auto a = [](float x) { return std::fabs(static_cast<double>(x)); };
  const auto over = [&a](double value, float divisor) { return value == 0.0 ? 0.0 : value / a(divisor); };
  const auto maxOf = [](std::initializer_list<double> v) {
    double m = 0.0;
    for (double x : v) m = x > m || x != x ? x : m;  // a NaN weight spoils the bound
    return m;
  };
  const double check = maxOf({a(sort[12]), a(sort[13]), a(sort[14]), a(sort[15])});
  const double history = static_cast<double>(History::unit) * 22.0;
  const EvalWeights& inPlay = weightsInUse();
  const double guarded = a(inPlay.GUARDED_PIECE);
  const double pieces = maxOf({a(inPlay.PAWNPUSH), placement.knightGain * a(inPlay.KNIGHTSC) + guarded,
                               placement.bishopGain * a(inPlay.BISHOPSC) + guarded, guarded});
  const double king = maxOf({static_cast<double>(CASTLING_BONUS), placement.kingGain * a(inPlay.KINGSC)});
  // Any mover is worth at most 9, a king 0.
  for (const double mover : {9.0, 0.0}) {
    const double destination = maxOf({9.0 + a(sort[1]), 9.0 + a(sort[2]), 9.0 + a(sort[3]), mover,
                                      over(mover, sort[4]), a(sort[5]), over(mover, sort[6]), a(sort[7])});
    const double origin =
        maxOf({mover + a(sort[8]), over(mover, sort[9]), over(mover, sort[10]), over(mover, sort[11])});
    const double bound = static_cast<double>(MULTIPLIER) * (a(sort[0]) + destination + origin) + (mover == 0.0 ? king : pieces) + check +
                         8.0 + history;
    if (!(bound < 99.0)) return false;
  }
  return true;
}

void Orv::templistSort(Move** list, int ply, int n) {
  if (n <= 0) return;
  OrderEntry slots[MAX_MOVES + 1];
  OrderEntry* entries = slots + 1;
  Move* unsorted[MAX_MOVES];
  scoreMoves<false, true>(list, cb->listChecks.data(), ply, n, entries, rowContext(ply, nullptr));
  if (n != 1) sortEntries(entries, 0, n - 1);
  for (int i = 0; i < n; ++i) unsorted[i] = list[i];
  for (int i = 0; i < n; ++i) {
    Move* m = unsorted[entries[i].ref >> 1];
    m->score = entries[i].key;
    list[i] = m;
  }
}

template <bool RefsGiven, bool TableMoves>
void Orv::scoreMoves(Move** list, const bool* checks, int ply, int n, OrderEntry* out, const RowContext& c) {
  const Chessboard& b = *cb;
  const bool white = b.wturn;
  // Flat views of the attack maps and the grid: square = row * 12 + col.
  const int32_t* own = &(white ? b.wthreats : b.bthreats)[0][0];
  const int32_t* opp = &(white ? b.bthreats : b.wthreats)[0][0];
  const char* grid = &b.board[0][0];
  const EvalWeights& inPlay = weightsInUse();
  // The opponent's pawns guard a square from the two squares diagonally
  // in front of it, seen from the side to move.
  const char enemyPawn = white ? 'P' : 'p';
  const int guardLeft = white ? 11 : -13, guardRight = white ? 13 : -11;

  Move* const tableMove = c.tableMove;
  Move* const secondMove = c.secondMove;
  Move* const killer = c.killer;
  const float totalMaterial = b.whiteMaterial + b.blackMaterial;
  const bool kingEndgame = totalMaterial < inPlay.ENDGAME;
  // Every move of the list is the side to move's: one history row serves all.
  const float* historyRow = history.row(History::color(white ? 'p' : 'P'), ply);
  if (historyRow == nullptr) historyRow = noHistory.data();

  for (int i = 0; i < n; ++i) {
    Move* m = list[i];
    const int32_t ref = RefsGiven ? out[i].ref : 2 * i + (checks[i] ? 1 : 0);
    if (TableMoves) {
      if (m == tableMove) {
        out[i] = {TABLE_MOVE, ref};
        continue;
      }
      if (m == secondMove) {
        out[i] = {TABLE_SECOND_MOVE, ref};
        continue;
      }
    }
    float s = 0.0f;
    if (m == killer) s -= sort[0];

    const int d = m->to144, o = m->from144;
    const auto piece = static_cast<unsigned char>(m->piece);
    const Letter& letter = letters[piece];
    const int kind = letter.kind;
    const float moverVal = letter.value;
    const int ownD = own[d], oppD = opp[d];

    // Destination.
    if (m->capture != '.') {
      if (oppD == 0) {
        s -= static_cast<float>(pieceVal(m->capture)) + sort[1];
      } else {
        const float gain = static_cast<float>(pieceVal(m->capture) - pieceVal(static_cast<char>(piece)));
        s -= ownD > oppD ? gain + sort[2] : gain + sort[3];
      }
    } else if (oppD > 0) {
      if (ownD == 1) {
        s += moverVal;
      } else if (oppD >= ownD) {
        s += moverVal / sort[4];
      } else {
        const bool pawnGuards = grid[d + guardRight] == enemyPawn || grid[d + guardLeft] == enemyPawn;
        const bool risky = pawnGuards || kind == QUEEN || kind == ROOK;
        if (risky && kind != WHITE_PAWN && kind != BLACK_PAWN) {
          s += moverVal / sort[6];
        } else {
          s += sort[5];
        }
      }
    } else if (kind == WHITE_PAWN) {
      if (grid[d + 13] != '.' || grid[d + 11] != '.') s -= sort[7];
    } else if (kind == BLACK_PAWN) {
      if (grid[d - 11] != '.' || grid[d - 13] != '.') s -= sort[7];
    }

    // Origin: moving a piece out of an attack.
    const int oppO = opp[o];
    if (oppO > 0) {
      const int ownO = own[o];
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
    const int side = letter.side;
    switch (kind) {
      case WHITE_PAWN: case BLACK_PAWN:
        if (m->dcol >= 4 && m->dcol <= 7) s -= inPlay.PAWNPUSH;
        break;
      case KNIGHT:
        s -= static_cast<float>(placement.knight[side][d] - placement.knight[side][o]) * inPlay.KNIGHTSC;
        if (ownD > 1) s -= inPlay.GUARDED_PIECE;
        break;
      case BISHOP:
        s -= static_cast<float>(placement.bishop[side][d] - placement.bishop[side][o]) * inPlay.BISHOPSC;
        if (ownD > 1) s -= inPlay.GUARDED_PIECE;
        break;
      case ROOK:
        s += placement.rookCentre[d];
        if (ownD > 1) s -= inPlay.GUARDED_PIECE;
        break;
      case QUEEN:
        s += placement.queenCentre[d];
        break;
      case KING:
        if (m->castle) {
          s -= CASTLING_BONUS;
        } else if (kingEndgame) {
          s -= static_cast<float>(placement.king[side][d] - placement.king[side][o]) * inPlay.KINGSC;
        } else {
          s += KING_MOVE_PENALTY;
        }
        break;
      default:
        break;
    }

    if ((ref & 1) != 0) {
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
    s -= History::unit * historyRow[m->fromTo];
    out[i] = {s, ref};
  }
}

// The lazy form of the sort: a row's pending parts wait on a stack, leftmost
// on top. Each part is split by exactly the step sortEntries takes on it, and
// a part's steps depend on nothing outside it, so finishing the parts in any
// amount, left to right, ends in the same order as sorting the whole row at
// once. Each entry carries its move's place in the list and the check flag
// the generator gave it, as the same move may be generated again deeper in
// the tree with another flag.
//
// Most rows with the table's move in them end with that move (it refutes
// the opponent's last move again). When it is sure to lead, the row hands
// it out unscored and scores the rest only when a second move is asked
// for, from what it kept: the list, the table moves and the killer, and
// the check flags. The board is the same again by then; of the history,
// only the first move's own entry may have changed, and no other move of
// the list shares it unless the move is a promotion.
void Orv::orderMoves(Move** list, int ply, int n, const HashValue* known) {
  RowOrder& o = rowOrder[ply];
  o.list = list;
  o.top = 0;
  o.ready = n;
  o.deferred = false;
  if (n <= 0) return;
  OrderEntry* e = o.entries();
  const bool* checks = cb->listChecks.data();
  if (n == 1) {
    // A lone move needs no score.
    e[0] = {0.0f, checks[0] ? 1 : 0};
    return;
  }
  const RowContext c = rowContext(ply, known);
  if (c.tableMove != nullptr && !c.tableMove->promote && tableMoveAlwaysFirst()) {
    int at = -1;
    for (int i = 0; i < n; ++i) {
      Move* m = list[i];
      e[i].ref = 2 * i + (checks[i] ? 1 : 0);
      if (m == c.tableMove) at = i;
    }
    if (at >= 0) {
      o.deferred = true;
      o.context = c;
      o.ply = ply;
      o.size = n;
      o.firstRef = e[0].ref;
      e[0] = {TABLE_MOVE, e[at].ref};
      o.ready = 1;
      return;
    }
    scoreMoves<true, true>(list, nullptr, ply, n, e, c);
  } else {
    // Most rows have no table moves: their scoring skips the two tests.
    if (c.tableMove != nullptr || c.secondMove != nullptr) {
      scoreMoves<false, true>(list, checks, ply, n, e, c);
    } else {
      scoreMoves<false, false>(list, checks, ply, n, e, c);
    }
  }
  o.ready = 0;
  o.lo[0] = 0;
  o.hi[0] = n - 1;
  o.top = 1;
}

void Orv::settleOrder(RowOrder& o, int k) {
  OrderEntry* e = o.entries();
  if (o.deferred) {
    // Score the row as orderMoves would have and sort it from the start.
    o.deferred = false;
    e[0].ref = o.firstRef;
    scoreMoves<true, true>(o.list, nullptr, o.ply, o.size, e, o.context);
    o.ready = 0;
    o.lo[0] = 0;
    o.hi[0] = o.size - 1;
    o.top = 1;
  }
  int top = o.top, ready = o.ready;
  while (ready <= k && top > 0) {
    --top;
    const int lo = o.lo[top], hi = o.hi[top];
    if (hi == lo + 1) {
      // Two entries: the partition exchanges them unless the second is the
      // greater, and leaves both in place.
      if (!(e[lo].key < e[hi].key)) std::swap(e[lo], e[hi]);
      ready = hi + 1;
      continue;
    }
    int i, j;
    partitionEntries(e, lo, hi, i, j);
    if (i < hi) {
      o.lo[top] = i;
      o.hi[top] = hi;
      ++top;
    }
    if (lo < j) {
      o.lo[top] = lo;
      o.hi[top] = j;
      ++top;
    } else {
      ready = i < hi ? i : hi + 1;
    }
  }
  o.top = top;
  o.ready = ready;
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
