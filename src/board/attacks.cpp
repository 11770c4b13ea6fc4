// Attack maps, check detection and the legality gate.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <cstring>

#include "board/chessboard.h"
#include "board/castling.h"
#include "board/directions.h"
#include "util/output.h"

namespace orv {

using namespace directions;

namespace {

// One slider ray: every empty square and the first occupied one. With a
// slider-ray map, bit d of each reached square is set (Delta 1) or cleared
// (Delta -1) along with the count.
template <int Delta = 1, bool Rays = true>
inline void ray(const char* cells, int from, int32_t* counts, uint8_t* rays, int d) {
  const int step = RAY_STEP[d];
  const auto bit = static_cast<uint8_t>(1u << d);
  auto mark = [&](int at) {
    counts[at] += Delta;
    if constexpr (Rays) {
      if constexpr (Delta > 0) rays[at] |= bit;
      else rays[at] &= static_cast<uint8_t>(~bit);
    }
  };
  int at = from + step;
  while (cells[at] == '.') {
    mark(at);
    at += step;
  }
  if (cells[at] != '+') mark(at);
}

// The squares a knight or king on each cell reaches without leaving the
// board, as flat indexes (row * 12 + col). Only pieces on the board write to
// an attack map and none of them through these lists or a pawn capture ever
// writes a frame cell, so the frame of every map stays zero and a map is
// fully described by its 64 playing squares.
struct StepTargets {
  int count;
  uint8_t at[8];
};

constexpr std::array<StepTargets, 144> stepTargets(const int (&steps)[8][2]) {
  std::array<StepTargets, 144> table{};
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      StepTargets& t = table[row * 12 + col];
      for (const auto& s : steps) {
        const int r = row + s[0], c = col + s[1];
        if (r >= 2 && r <= 9 && c >= 2 && c <= 9) t.at[t.count++] = static_cast<uint8_t>(r * 12 + c);
      }
    }
  return table;
}

constexpr std::array<StepTargets, 144> KNIGHT_TARGETS = stepTargets(KNIGHT_JUMPS);
constexpr std::array<StepTargets, 144> KING_TARGETS = stepTargets(KING_STEPS);

// One jump per target, entered at the list's length (a knight or king has
// two to eight targets).
template <int Delta>
inline void addStepAttacks(const StepTargets& t, int32_t* counts) {
  switch (t.count) {
    case 8: counts[t.at[7]] += Delta; [[fallthrough]];
    case 7: counts[t.at[6]] += Delta; [[fallthrough]];
    case 6: counts[t.at[5]] += Delta; [[fallthrough]];
    case 5: counts[t.at[4]] += Delta; [[fallthrough]];
    case 4: counts[t.at[3]] += Delta; [[fallthrough]];
    case 3: counts[t.at[2]] += Delta; [[fallthrough]];
    case 2: counts[t.at[1]] += Delta; [[fallthrough]];
    case 1: counts[t.at[0]] += Delta; [[fallthrough]];
    default: break;
  }
}

// Adds (Delta 1) or removes (Delta -1) the attacks of the piece on cell
// `from` (a flat index), and the rays of a slider in the slider-ray map.
template <int Delta = 1>
inline void addPieceAttacks(const char* cells, int from, char piece, int32_t* counts, uint8_t* rays) {
  switch (piece) {
    // A pawn on the a- or h-file attacks one square (the other is frame); a
    // pawn never stands on its last rank, so the row ahead is on the board.
    case 'p':
      if (cells[from + 11] != '+') counts[from + 11] += Delta;
      if (cells[from + 13] != '+') counts[from + 13] += Delta;
      break;
    case 'P':
      if (cells[from - 13] != '+') counts[from - 13] += Delta;
      if (cells[from - 11] != '+') counts[from - 11] += Delta;
      break;
    case 'n': case 'N':
      addStepAttacks<Delta>(KNIGHT_TARGETS[from], counts);
      break;
    case 'k': case 'K':
      addStepAttacks<Delta>(KING_TARGETS[from], counts);
      break;
    case 'b': case 'B':
#pragma GCC unroll 4
      for (int d = 4; d < 8; ++d) ray<Delta>(cells, from, counts, rays, d);
      break;
    case 'r': case 'R':
#pragma GCC unroll 4
      for (int d = 0; d < 4; ++d) ray<Delta>(cells, from, counts, rays, d);
      break;
    case 'q': case 'Q':
#pragma GCC unroll 8
      for (int d = 0; d < 8; ++d) ray<Delta>(cells, from, counts, rays, d);
      break;
    default: break;
  }
}

// Copies the 64 playing squares of an attack map; the frame of both is zero.
inline void copyPlayingSquares(int32_t (*to)[12], const int32_t (*from)[12]) {
#pragma GCC unroll 8
  for (int row = 2; row <= 9; ++row) std::memcpy(&to[row][2], &from[row][2], 8 * sizeof(int32_t));
}
}  // namespace

void Chessboard::addThreats2(const char grid[12][12], int row, int col, int32_t (*threats)[12], int dRow, int dCol) {
  int d = 0;
  while (QUEEN_RAYS[d][0] != dRow || QUEEN_RAYS[d][1] != dCol) ++d;
  ray<1, false>(&grid[0][0], row * 12 + col, &threats[0][0], nullptr, d);
}

void Chessboard::findThreats(int mode) {
  wthreats = oldwthreats[movenr];
  bthreats = oldbthreats[movenr];
  uint8_t(*rays)[12] = sliderRays[movenr];
  // Whole maps are cleared or copied (frames included, zero either way): one
  // block operation is cheaper than 64 cell copies. The slider-ray map is
  // always rebuilt; the attacks of a side whose map is copied go to scratch.
  ThreatMap scratch{};
  std::memset(rays, 0, sizeof(SliderRayMap));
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
      int32_t(*counts)[12] = white ? (mode != 2 ? wthreats : scratch) : (mode != 1 ? bthreats : scratch);
      addPieceAttacks(&board[0][0], row * 12 + col, c, &counts[0][0], &rays[0][0]);
    }
}

void Chessboard::makeMoveOnGridAndMaps(const Move* m) {
  // The maps of the new position start as copies of the current ones; then
  // only the attacks the move changes are taken out (on the grid before the
  // move) and put back (on the grid after it): all those of the pieces on
  // the squares the move changes, and the parts of other sliders' rays that
  // lie beyond one of those squares. The result equals a full rebuild, at a
  // fraction of its cost.
  int32_t* nextWhite = &oldwthreats[movenr + 1][0][0];
  int32_t* nextBlack = &oldbthreats[movenr + 1][0][0];
  const uint8_t* rays = &sliderRays[movenr][0][0];
  uint8_t* nextRays = &sliderRays[movenr + 1][0][0];
  copyPlayingSquares(oldwthreats[movenr + 1], wthreats);
  copyPlayingSquares(oldbthreats[movenr + 1], bthreats);
  // Rows 2..9 of the slider-ray map in one block (its frame stays zero too).
  std::memcpy(nextRays + 2 * 12, rays + 2 * 12, 8 * 12);

  // Walked on the grid as one flat array of 144 cells: a ray step is one
  // index step, and the frame ('+') ends every ray.
  const char* cells = &board[0][0];
  auto mapOf = [&](char p) { return p > 'a' ? nextWhite : nextBlack; };

  const int origin = m->orow * 12 + m->ocol, dest = m->drow * 12 + m->dcol;
  // The slider-ray map names the slider rays that reach a square; the slider
  // is the first piece back along each.
  auto sliderBehind = [cells](int at, int d) {
    const int back = -RAY_STEP[d];
    do at += back;
    while (cells[at] == '.');
    return at;
  };

  if (!m->castle && !m->enpassant) {
    // An ordinary move or promotion changes two squares: the origin empties
    // and the destination fills or changes hands. A slider ray that reached
    // an empty destination now ends there; one that reached the origin now
    // runs on past it, unless the destination lies between it and its
    // slider. The mover's own rays and those of a piece it takes are redone
    // whole with their other attacks.
    const char taken = cells[dest];
    addPieceAttacks<-1>(cells, origin, m->piece, mapOf(m->piece), nextRays);
    if (taken != '.') {
      addPieceAttacks<-1>(cells, dest, taken, mapOf(taken), nextRays);
    } else {
      for (unsigned arriving = rays[dest]; arriving != 0; arriving &= arriving - 1) {
        const int d = std::countr_zero(arriving);
        const int slider = sliderBehind(dest, d);
        if (slider != origin) ray<-1>(cells, dest, mapOf(cells[slider]), nextRays, d);
      }
    }
    const char landing = m->promote ? m->promotion : m->piece;
    char* grid = &board[0][0];
    grid[origin] = '.';
    grid[dest] = landing;
    for (unsigned arriving = rays[origin]; arriving != 0; arriving &= arriving - 1) {
      const int d = std::countr_zero(arriving);
      const int slider = sliderBehind(origin, d);  // on the grid after the move
      if (slider != dest) ray<1>(cells, origin, mapOf(cells[slider]), nextRays, d);
    }
    addPieceAttacks<1>(cells, dest, landing, mapOf(landing), nextRays);
    return;
  }

  // Castling and en passant change four and three squares. The changed
  // squares (-1: none), and those of them that are empty before the move,
  // the only ones a ray can run over.
  int changed[4] = {origin, dest, -1, -1};
  int nchanged = 2;
  int passable[2] = {-1, -1};
  if (m->enpassant) {
    changed[nchanged++] = m->orow * 12 + m->dcol;
    passable[0] = dest;
  } else if (m->castle) {
    // Each square once: in Chess960 king and rook may share some (the king
    // staying put, landing where the rook stood, the rook already on its
    // landing square). The empty ones are those the two land on and neither
    // left (in standard chess the king's and the rook's landing squares).
    const int rookFrom = m->drow * 12 + castlingRookFromCol(*m), rookTo = m->drow * 12 + castlingRookToCol(*m);
    nchanged = 0;
    for (const int square : {origin, dest, rookFrom, rookTo}) {
      bool seen = false;
      for (int i = 0; i < nchanged; ++i) seen = seen || changed[i] == square;
      if (!seen) changed[nchanged++] = square;
    }
    for (int i = nchanged; i < 4; ++i) changed[i] = -1;
    int npassable = 0;
    for (int i = 0; i < nchanged; ++i)
      if (cells[changed[i]] == '.') passable[npassable++] = changed[i];
  }

  // A slider ray that reaches a changed square is the same up to the first
  // changed square c on it, before the move and after: only its tail beyond
  // c changes. The tail before the move runs on if c was empty; after it, if
  // c is empty then. Rays of pieces on changed squares are redone whole with
  // their other attacks below.
  struct Tail {
    int from;        // the first changed square on the ray
    int d;           // the ray's QUEEN_RAYS entry
    int32_t* counts; // the slider's side's map
  };
  Tail tails[32];
  int ntails = 0;
  for (int i = 0; i < nchanged; ++i) {
    const int from = changed[i];
    for (unsigned arriving = rays[from]; arriving != 0; arriving &= arriving - 1) {
      const int d = std::countr_zero(arriving);
      const int back = -RAY_STEP[d];
      int at = from + back;
      bool first = true;
      while (cells[at] == '.') {
        if (at == passable[0] || at == passable[1]) {
          first = false;  // a changed square nearer the slider
          break;
        }
        at += back;
      }
      if (!first || at == changed[0] || at == changed[1] || at == changed[2] || at == changed[3]) continue;
      tails[ntails++] = {from, d, mapOf(cells[at])};
    }
  }

  for (int i = 0; i < nchanged; ++i) {
    const char p = cells[changed[i]];
    if (p != '.') addPieceAttacks<-1>(cells, changed[i], p, mapOf(p), nextRays);
  }
  for (int k = 0; k < ntails; ++k)
    if (cells[tails[k].from] == '.') ray<-1>(cells, tails[k].from, tails[k].counts, nextRays, tails[k].d);
  tryMove(m);
  for (int k = 0; k < ntails; ++k)
    if (cells[tails[k].from] == '.') ray<1>(cells, tails[k].from, tails[k].counts, nextRays, tails[k].d);
  for (int i = 0; i < nchanged; ++i) {
    const char p = cells[changed[i]];
    if (p != '.') addPieceAttacks<1>(cells, changed[i], p, mapOf(p), nextRays);
  }
}

bool Chessboard::reportMissingMove() const {
  for (const Move* played : movelist) printLine(played->toString());
  printLine(toString());
  return true;
}

namespace {

// The grid as it will be after a move, read through the few squares the move
// changes: `filled` squares get a letter, `emptied` squares become '.'.
template <int Filled, int Emptied>
struct GridAfter {
  const char (*board)[12];
  int filled[Filled][2];
  char filledWith[Filled];
  int emptied[Emptied][2];
  [[nodiscard]] char at(int r, int c) const {
    for (int i = 0; i < Filled; ++i)
      if (filled[i][0] == r && filled[i][1] == c) return filledWith[i];
    for (int i = 0; i < Emptied; ++i)
      if (emptied[i][0] == r && emptied[i][1] == c) return '.';
    return board[r][c];
  }
};

// On `grid`, is the first piece on the line from the king (kr, kc) through
// (r, c) a slider of the mover's colour that moves along such a line?
template <class Grid>
inline bool sliderOnLineThrough(const Grid& grid, bool white, int kr, int kc, int r, int c) {
  const int dr = r - kr, dc = c - kc;
  if (dr != 0 && dc != 0 && dr != dc && dr != -dc) return false;
  const int sr = (dr > 0) - (dr < 0), sc = (dc > 0) - (dc < 0);
  int x = kr + sr, y = kc + sc;
  char p;
  while ((p = grid.at(x, y)) == '.') {
    x += sr;
    y += sc;
  }
  if (sr != 0 && sc != 0) return white ? (p == 'b' || p == 'q') : (p == 'B' || p == 'Q');
  return white ? (p == 'r' || p == 'q') : (p == 'R' || p == 'Q');
}

// Direct check by a pawn, knight or (through sliderOnLineThrough) a slider
// that stands on (r, c) after the move; false for a king.
template <class Grid>
inline bool landingPieceChecks(const Grid& grid, bool white, char piece, int r, int c, int kr, int kc) {
  const int dr = kr - r, dc = kc - c;
  switch (piece) {
    case 'p': return dr == 1 && (dc == 1 || dc == -1);
    case 'P': return dr == -1 && (dc == 1 || dc == -1);
    case 'n': case 'N': return dr * dr + dc * dc == 5;
    case 'k': case 'K': return false;
    default: return sliderOnLineThrough(grid, white, kr, kc, r, c);
  }
}

// The grid squares a trial move of m writes, and what they held before it.
struct SquaresTouched {
  int count = 2;
  int cell[4][2];
  char held[4];
  SquaresTouched(const char (*grid)[12], const Move* m) {
    cell[0][0] = m->orow; cell[0][1] = m->ocol;
    cell[1][0] = m->drow; cell[1][1] = m->dcol;
    if (m->enpassant) {
      cell[2][0] = m->orow; cell[2][1] = m->dcol;  // the taken pawn's square
      count = 3;
    } else if (m->castle) {
      cell[2][0] = m->drow; cell[2][1] = castlingRookFromCol(*m);  // the rook's corner
      cell[3][0] = m->drow; cell[3][1] = castlingRookToCol(*m);    // its arrival square
      count = 4;
    }
    for (int i = 0; i < count; ++i) held[i] = grid[cell[i][0]][cell[i][1]];
  }
  void restore(char (*grid)[12]) const {
    for (int i = 0; i < count; ++i) grid[cell[i][0]][cell[i][1]] = held[i];
  }
};

}  // namespace

bool Chessboard::givesCheck(const Move* m) const {
  const bool white = wturn;
  const int kr = white ? bkingrow : wkingrow;  // the king that may be checked
  const int kc = white ? bkingcol : wkingcol;
  const int32_t(*own)[12] = white ? wthreats : bthreats;
  // A discovered check needs one of our sliders behind an emptied square on
  // a line with the king; that slider sees the emptied square now, so a
  // square none of our pieces attacks cannot open a line.
  if (!m->castle && !m->enpassant) {
    // The common case: the origin empties, the destination fills.
    const GridAfter<1, 1> after{board, {{m->drow, m->dcol}}, {m->promote ? m->promotion : m->piece}, {{m->orow, m->ocol}}};
    return landingPieceChecks(after, white, after.filledWith[0], m->drow, m->dcol, kr, kc) ||
           (own[m->orow][m->ocol] != 0 && sliderOnLineThrough(after, white, kr, kc, m->orow, m->ocol));
  }
  if (m->enpassant) {
    // The taken pawn's square empties too, and may open a line.
    const GridAfter<1, 2> after{board, {{m->drow, m->dcol}}, {m->piece}, {{m->orow, m->ocol}, {m->orow, m->dcol}}};
    if (landingPieceChecks(after, white, m->piece, m->drow, m->dcol, kr, kc)) return true;
    for (const auto& e : after.emptied)
      if (own[e[0]][e[1]] != 0 && sliderOnLineThrough(after, white, kr, kc, e[0], e[1])) return true;
    return false;
  }
  // Castling: the rook is the piece that can check, along its new rank or
  // file; the king's and the rook's old squares empty.
  const int rookTo = castlingRookToCol(*m);
  const GridAfter<2, 2> after{board,
                              {{m->drow, m->dcol}, {m->drow, rookTo}},
                              {m->piece, white ? 'r' : 'R'},
                              {{m->orow, m->ocol}, {m->drow, castlingRookFromCol(*m)}}};
  if (sliderOnLineThrough(after, white, kr, kc, m->drow, rookTo)) return true;
  for (const auto& e : after.emptied)
    if (own[e[0]][e[1]] != 0 && sliderOnLineThrough(after, white, kr, kc, e[0], e[1])) return true;
  return false;
}

bool Chessboard::checkAfterMove(Move* m) {
  if (m == nullptr) return true;  // nothing to play: the gate drops it
  int kr, kc;
  if (m->piece == 'k') {
    if (bthreats[m->drow][m->dcol] != 0) return true;
    kr = m->drow; kc = m->dcol;
  } else if (m->piece == 'K') {
    if (wthreats[m->drow][m->dcol] != 0) return true;
    kr = m->drow; kc = m->dcol;
  } else {
    kr = wturn ? wkingrow : bkingrow;
    kc = wturn ? wkingcol : bkingcol;
  }
  // In check, a move of another piece must take or block the checker; the
  // contact attackers (pawns, knights, the king) are then read from the grid
  // after the move as well, so the answer equals that of a full make and
  // attack-map rebuild. On a full line checkAfterMoveOld reports the refusal.
  const bool contactToo = m->piece != 'k' && m->piece != 'K' && isCheck();
  if (contactToo && movenr + 1 >= MAX_GAME_LENGTH) return checkAfterMoveOld(m);
  const char enemyBishop = wturn ? 'B' : 'b';
  const char enemyRook = wturn ? 'R' : 'r';
  const char enemyQueen = wturn ? 'Q' : 'q';
  // The squares the trial changes, with what stood there: the take-back
  // puts back the grid as found, not what the move record says stood there.
  // The two agree for a move that fits the position; a record that does not
  // (en passant onto a pawn that is not there) must not leave its letter
  // behind on the board.
  const SquaresTouched touched(board, m);
  tryMove(m);
  bool attacked = false;
  if (contactToo) {
    const char enemyKnight = wturn ? 'N' : 'n';
    const char enemyKing = wturn ? 'K' : 'k';
    const char enemyPawn = wturn ? 'P' : 'p';
    const int pawnRow = wturn ? kr + 1 : kr - 1;  // enemy pawns attack towards our side
    for (const auto& j : KNIGHT_JUMPS)
      if (board[kr + j[0]][kc + j[1]] == enemyKnight) attacked = true;
    for (const auto& s : KING_STEPS)
      if (board[kr + s[0]][kc + s[1]] == enemyKing) attacked = true;
    if (board[pawnRow][kc - 1] == enemyPawn || board[pawnRow][kc + 1] == enemyPawn) attacked = true;
  }
  if (!attacked)
    for (const auto& d : BISHOP_RAYS) {
      int r = kr + d[0], c = kc + d[1];
      while (board[r][c] == '.') { r += d[0]; c += d[1]; }
      if (board[r][c] == enemyBishop || board[r][c] == enemyQueen) { attacked = true; break; }
    }
  if (!attacked)
    for (const auto& d : ROOK_RAYS) {
      int r = kr + d[0], c = kc + d[1];
      while (board[r][c] == '.') { r += d[0]; c += d[1]; }
      if (board[r][c] == enemyRook || board[r][c] == enemyQueen) { attacked = true; break; }
    }
  touched.restore(board);
  return attacked;
}

bool Chessboard::checkAfterMoveOld(Move* m, bool* givesCheck) {
  if (m == nullptr) return true;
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
    if (givesCheck != nullptr)
      *givesCheck = moverWhite ? wthreats[bkingrow][bkingcol] != 0 : bthreats[wkingrow][wkingcol] != 0;
  }
  undoMove();
  hash = true;
  return result;
}

}  // namespace orv
