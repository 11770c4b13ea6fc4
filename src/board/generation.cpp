// Legal-move generation in its fixed order, and the good captures of the
// quiescence search. Every move is a shared table instance.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "board/chessboard.h"
#include "board/directions.h"
#include "board/rank_scan.h"
#include "util/output.h"

namespace orv {

using namespace directions;

namespace {
// Calls walk(rays) with the rays of a bishop, rook or queen, in generation
// order (a queen walks the rook rays first, then the bishop rays).
template <class Walk>
inline void withRaysOf(char slider, Walk&& walk) {
  if (slider == 'b' || slider == 'B') walk(BISHOP_RAYS);
  else if (slider == 'r' || slider == 'R') walk(ROOK_RAYS);
  else walk(QUEEN_RAYS);
}

// Per king square, the squares from which a knight attacks it.
constexpr auto KNIGHT_CHECKS = [] {
  std::array<uint64_t, 64> t{};
  for (int s = 0; s < 64; ++s)
    for (const auto& j : KNIGHT_JUMPS) {
      const int r = s / 8 + j[0], c = s % 8 + j[1];
      if (r >= 0 && r < 8 && c >= 0 && c < 8) t[s] |= uint64_t{1} << (8 * r + c);
    }
  return t;
}();

// Per king square, the squares from which a pawn attacks it: [pawn is white][square].
// A white pawn takes towards higher rows, a black one towards lower rows.
constexpr auto PAWN_CHECKS = [] {
  std::array<std::array<uint64_t, 64>, 2> t{};
  for (int white = 0; white < 2; ++white)
    for (int s = 0; s < 64; ++s) {
      const int r = s / 8 + (white ? -1 : 1);
      for (int c : {s % 8 - 1, s % 8 + 1})
        if (r >= 0 && r < 8 && c >= 0 && c < 8) t[white][s] |= uint64_t{1} << (8 * r + c);
    }
  return t;
}();

// The check squares of a bishop, rook or queen.
template <class Gate>
inline uint64_t sliderChecks(const Gate& g, char slider) {
  if (slider == 'b' || slider == 'B') return g.bishopChecks;
  if (slider == 'r' || slider == 'R') return g.rookChecks;
  return g.rookChecks | g.bishopChecks;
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

int Chessboard::enPassantMoves(Move** out) {
  int n = 0;
  enPassantCaptures([&](Move* m) { out[n++] = m; });
  return n;
}

Chessboard::GateContext Chessboard::lineGateContext() const {
  GateContext g = gateContext();
  // With the opponent's king in check already (no legal line reaches that)
  // every flag comes from the per-move test.
  if (g.own[g.ekr][g.ekc] != 0) return g;
  g.lines = true;
  const bool white = wturn;
  const int king = 8 * g.ekr + g.ekc - 18;
  g.knightChecks = KNIGHT_CHECKS[king];
  g.pawnChecks = PAWN_CHECKS[white][king];
  const char rook = white ? 'r' : 'R', bishop = white ? 'b' : 'B', queen = white ? 'q' : 'Q';
  // Walked by flat index over the 144 cells beside the square number; the
  // frame ends a ray.
  const char* cells = &board[0][0];
  #pragma GCC unroll 8
  for (int d = 0; d < 8; ++d) {
    const int step = RAY_STEP[d];
    const int squareStep = QUEEN_RAYS[d][0] * 8 + QUEEN_RAYS[d][1];
    int at = g.ekr * 12 + g.ekc + step, square = king + squareStep;
    uint64_t line = 0;
    while (cells[at] == '.') {
      line |= uint64_t{1} << square;
      at += step;
      square += squareStep;
    }
    const char first = cells[at];
    if (first != '+') {
      line |= uint64_t{1} << square;
      // A slider of ours right behind the piece attacks its square.
      if ((first > 'a') == white && (&g.own[0][0])[at] != 0) {
        int behind = at + step;
        while (cells[behind] == '.') behind += step;
        // The first four rays are lines, the last four diagonals.
        const char slider = cells[behind];
        if (slider == queen || slider == (d < 4 ? rook : bishop)) g.discoverers |= uint64_t{1} << square;
      }
    }
    (d < 4 ? g.rookChecks : g.bishopChecks) |= line;
  }
  if (g.inCheck) {
    findEvasions(g);
    return g;
  }
  g.unplain = g.discoverers;
  const char enemyRook = white ? 'R' : 'r', enemyBishop = white ? 'B' : 'b', enemyQueen = white ? 'Q' : 'q';
  #pragma GCC unroll 8
  for (int d = 0; d < 8; ++d) {
    const int step = RAY_STEP[d];
    int at = g.kr * 12 + g.kc + step;
    while (cells[at] == '.') at += step;
    // An enemy slider right behind the piece attacks its square.
    if (cells[at] == '+' || (cells[at] > 'a') != white || (&g.enemy[0][0])[at] == 0) continue;
    int behind = at + step;
    while (cells[behind] == '.') behind += step;
    const char slider = cells[behind];
    if (slider == enemyQueen || slider == (d < 4 ? enemyRook : enemyBishop))
      g.pinned |= uint64_t{1} << (8 * (at / 12) + at % 12 - 18);
  }
  g.unplain |= g.pinned;
  return g;
}

void Chessboard::findEvasions(GateContext& g) const {
  // The make-and-test fallback refuses every move on a full line; keep it there.
  if (movenr + 1 >= MAX_GAME_LENGTH) return;
  const bool white = wturn;
  const char enemyRook = white ? 'R' : 'r', enemyBishop = white ? 'B' : 'b', enemyQueen = white ? 'Q' : 'q';
  const char enemyKnight = white ? 'N' : 'n', enemyPawn = white ? 'P' : 'p';
  const char* cells = &board[0][0];
  const int kingAt = g.kr * 12 + g.kc, king = 8 * g.kr + g.kc - 18;
  for (int d = 0; d < 8; ++d) {
    const int step = RAY_STEP[d];
    const int squareStep = QUEEN_RAYS[d][0] * 8 + QUEEN_RAYS[d][1];
    int at = kingAt + step, square = king + squareStep;
    uint64_t between = 0;
    while (cells[at] == '.') {
      between |= uint64_t{1} << square;
      at += step;
      square += squareStep;
    }
    const char first = cells[at];
    if (first == '+') continue;
    const char slider = d < 4 ? enemyRook : enemyBishop;
    if ((first > 'a') == white) {
      int behind = at + step;
      while (cells[behind] == '.') behind += step;
      if (cells[behind] == enemyQueen || cells[behind] == slider) g.pinned |= uint64_t{1} << square;
    } else if (first == enemyQueen || first == slider) {
      ++g.checkers;
      g.evasions |= between | uint64_t{1} << square;
      if (cells[kingAt - step] != '+') g.kingAvoid |= uint64_t{1} << (king - squareStep);
    }
  }
  for (const auto& j : KNIGHT_JUMPS)
    if (cells[kingAt + j[0] * 12 + j[1]] == enemyKnight) {
      ++g.checkers;
      g.evasions |= uint64_t{1} << (king + j[0] * 8 + j[1]);
    }
  // Enemy pawns take towards our side.
  const int pawnRow = white ? 1 : -1;
  for (int dc : {-1, 1})
    if (cells[kingAt + pawnRow * 12 + dc] == enemyPawn) {
      ++g.checkers;
      g.evasions |= uint64_t{1} << (king + pawnRow * 8 + dc);
    }
  // The map says the king is attacked; a count that does not show it leaves
  // the exact test in charge.
  g.evasionsKnown = g.checkers > 0;
}

bool Chessboard::pinnedOnLine(int kr, int kc, int orow, int ocol) const {
  const int dr = (orow > kr) - (orow < kr), dc = (ocol > kc) - (ocol < kc);
  const int step = dr * 12 + dc;
  const char* cells = &board[0][0];
  const int origin = orow * 12 + ocol;
  for (int at = kr * 12 + kc + step; at != origin; at += step)
    if (cells[at] != '.') return false;  // another piece shields the king
  int at = origin + step;
  while (cells[at] == '.') at += step;
  const char p = cells[at];
  if (wturn ? !(p > '.' && p < 'a') : !(p > 'a')) return false;  // no enemy piece
  const char kind = p >= 'a' ? static_cast<char>(p - 'a' + 'A') : p;
  return kind == 'Q' || kind == (dr != 0 && dc != 0 ? 'B' : 'R');
}

template <class Sink>
void Chessboard::generate(const GateContext& g, Sink&& add) {
  const MoveTable& t = movetable;
  // 1. En passant, right after the opponent's double push.
  enPassantCaptures(add);
  // 2. Castling, short before long.
  Move* castlings[2];
  for (int i = 0, n = castlingMoves(castlings); i < n; ++i) add(castlings[i]);
  // 3. Board scan, rank 1 to rank 8, file a to file h. Squares are walked
  // by flat index over the 144 cells (the frame ends every ray and catches
  // every jump) beside the square number that indexes the move tables. The
  // step loops are unrolled, so every step is a constant.
  const char* cells = &board[0][0];
  const bool white = wturn;
  // Lists the move of the piece on `from` to the cell `at` (square number
  // `to`) unless an own piece or the frame stands there; true if the cell
  // was empty.
  auto step = [&](Move* const* quiet, Move* const (*captures)[5], const PieceGate& pg, int r, int c, char p, int at,
                  int to) __attribute__((always_inline)) {
    const char target = cells[at];
    if (target == '.') {
      add(quiet[to], pg, to);
      return true;
    }
    if (target != '+' && (target > 'a') != white) {
      const int slot = t.victimSlot(white, target);
      add(slot >= 0 ? captures[to][slot] : t.getMove(r, c, at / 12, at % 12, p, target), pg, to);
    }
    return false;
  };
  for (int r = 2; r <= 9; ++r) {
    for (uint64_t own = piecesOf(board[r], white); own != 0; own &= own - 1) {
      const int c = 2 + std::countr_zero(own) / 8;
      const char p = board[r][c];
      const int from = 8 * r + c - 18, at = 12 * r + c;
      switch (p) {
        case 'p': {
          const PieceGate pg = pieceGate(g, r, c, g.pawnChecks);
          if (r < 8) {
            if (board[r + 1][c] == '.') {
              add(t.getPawnMove(r, c, r + 1, c, 'p', '.', '.'), pg, from + 8);
              if (r == 3 && board[5][c] == '.') add(t.getPawnMove(3, c, 5, c, 'p', '.', '.'), pg, from + 16);
            }
            if (isBlackPiece(board[r + 1][c - 1])) add(t.getPawnMove(r, c, r + 1, c - 1, 'p', board[r + 1][c - 1], '.'), pg, from + 7);
            if (isBlackPiece(board[r + 1][c + 1])) add(t.getPawnMove(r, c, r + 1, c + 1, 'p', board[r + 1][c + 1], '.'), pg, from + 9);
          } else {
            if (board[r + 1][c] == '.')
              for (char pr : WHITE_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r + 1, c, 'p', '.', pr));
            for (int dc : {-1, 1})
              if (isBlackPiece(board[r + 1][c + dc]))
                for (char pr : WHITE_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r + 1, c + dc, 'p', board[r + 1][c + dc], pr));
          }
          break;
        }
        case 'P': {
          const PieceGate pg = pieceGate(g, r, c, g.pawnChecks);
          if (r > 3) {
            if (board[r - 1][c] == '.') {
              add(t.getPawnMove(r, c, r - 1, c, 'P', '.', '.'), pg, from - 8);
              if (r == 8 && board[6][c] == '.') add(t.getPawnMove(8, c, 6, c, 'P', '.', '.'), pg, from - 16);
            }
            if (board[r - 1][c - 1] > 'a') add(t.getPawnMove(r, c, r - 1, c - 1, 'P', board[r - 1][c - 1], '.'), pg, from - 9);
            if (board[r - 1][c + 1] > 'a') add(t.getPawnMove(r, c, r - 1, c + 1, 'P', board[r - 1][c + 1], '.'), pg, from - 7);
          } else {
            if (board[r - 1][c] == '.')
              for (char pr : BLACK_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r - 1, c, 'P', '.', pr));
            for (int dc : {-1, 1})
              if (board[r - 1][c + dc] > 'a')
                for (char pr : BLACK_PROMOTIONS) add(t.getPawnCaptureOrPromotion(r, c, r - 1, c + dc, 'P', board[r - 1][c + dc], pr));
          }
          break;
        }
        case 'n': case 'N': {
          const PieceGate pg = pieceGate(g, r, c, g.knightChecks);
          Move* const* quiet = t.quietRow(p, from);
          Move* const (*captures)[5] = t.captureRow(p, from);
          #pragma GCC unroll 8
          for (const auto& j : KNIGHT_JUMPS) step(quiet, captures, pg, r, c, p, at + j[0] * 12 + j[1], from + j[0] * 8 + j[1]);
          break;
        }
        case 'b': case 'B': case 'r': case 'R': case 'q': case 'Q':
          withRaysOf(p, [&](const auto& rays) __attribute__((always_inline)) {
            const PieceGate pg = pieceGate(g, r, c, sliderChecks(g, p));
            Move* const* quiet = t.quietRow(p, from);
            Move* const (*captures)[5] = t.captureRow(p, from);
            #pragma GCC unroll 8
            for (const auto& d : rays) {
              const int cellStep = d[0] * 12 + d[1], squareStep = d[0] * 8 + d[1];
              int cell = at + cellStep, to = from + squareStep;
              while (step(quiet, captures, pg, r, c, p, cell, to)) {
                cell += cellStep;
                to += squareStep;
              }
            }
          });
          break;
        case 'k': case 'K': {
          const PieceGate pg = pieceGate(g, r, c, 0);
          Move* const* quiet = t.quietRow(p, from);
          Move* const (*captures)[5] = t.captureRow(p, from);
          const int32_t* enemy = &(p == 'k' ? bthreats : wthreats)[0][0];
          #pragma GCC unroll 8
          for (const auto& s : KING_STEPS) {
            const int cell = at + s[0] * 12 + s[1];
            if (enemy[cell] == 0) step(quiet, captures, pg, r, c, p, cell, from + s[0] * 8 + s[1]);
          }
          break;
        }
        default: break;
      }
    }
  }
}

void Chessboard::addOrdinaryGatedSlow(Move** list, Move* m, const GateContext& g, const PieceGate& pg, int to) {
  if (!g.lines) {
    addMoveGated(list, m, g);
    return;
  }
  const int from = 8 * m->orow + m->ocol - 18;
  if (g.inCheck) {
    if (!g.evasionsKnown) {
      if (checkAfterMove(m)) return;
    } else if (m->piece == 'k' || m->piece == 'K') {
      // Generated only to squares the map leaves unattacked.
      if (((g.kingAvoid >> to) & 1) != 0) return;
    } else if (g.checkers > 1 || ((g.evasions >> to) & 1) == 0 || ((g.pinned >> from) & 1) != 0) {
      // A pinned piece cannot take or block: it stays on its own line.
      return;
    }
  } else if (((g.pinned >> from) & 1) != 0 && !onRayThrough(g.kr, g.kc, m->orow, m->ocol, m->drow, m->dcol)) {
    return;
  }
  listChecks[movecount] = ((pg.checks >> to) & 1) != 0 ||
                          (((g.discoverers >> from) & 1) != 0 &&
                           !onRayThrough(g.ekr, g.ekc, m->orow, m->ocol, m->drow, m->dcol));
  list[movecount++] = m;
}

int Chessboard::castlingMoves(Move** out) {
  const MoveTable& t = movetable;
  int n = 0;
  if (standardCastling) {
    // Standard chess: the king on e, the rooks in the corners, the squares
    // spelled out. The king may not stand in, pass through or land in
    // check; the b-file square must be empty but may be attacked.
    if (wturn) {
      if (wcastleshort && board[2][7] == '.' && board[2][8] == '.' && bthreats[2][6] == 0 && bthreats[2][7] == 0 &&
          bthreats[2][8] == 0 && board[2][6] == 'k')
        out[n++] = t.getCastle(true, true);
      if (wcastlelong && board[2][3] == '.' && board[2][4] == '.' && board[2][5] == '.' && bthreats[2][6] == 0 &&
          bthreats[2][5] == 0 && bthreats[2][4] == 0 && board[2][6] == 'k')
        out[n++] = t.getCastle(true, false);
    } else {
      if (bcastleshort && board[9][7] == '.' && board[9][8] == '.' && wthreats[9][6] == 0 && wthreats[9][7] == 0 &&
          wthreats[9][8] == 0 && board[9][6] == 'K')
        out[n++] = t.getCastle(false, true);
      if (bcastlelong && board[9][3] == '.' && board[9][4] == '.' && board[9][5] == '.' && wthreats[9][6] == 0 &&
          wthreats[9][5] == 0 && wthreats[9][4] == 0 && board[9][6] == 'K')
        out[n++] = t.getCastle(false, false);
    }
    return n;
  }
  // Chess960 (standard chess among its starts): the squares from the game's
  // castling sides.
  const bool white = wturn;
  const int32_t(*enemy)[12] = white ? bthreats : wthreats;
  const bool held[2] = {white ? wcastleshort : bcastleshort, white ? wcastlelong : bcastlelong};
  for (int i = 0; i < 2; ++i) {
    if (!held[i]) continue;
    const CastlingSide& s = castling[static_cast<std::size_t>((white ? 0 : 2) + i)];
    const char* rank = board[s.row];
    const int kingFrom = s.kingFromCol, rookFrom = s.rookFromCol;
    if (rank[kingFrom] != s.king || rank[rookFrom] != s.rook) continue;
    // Every square king or rook passes over or lands on is empty but for
    // the two of them (the two stretches meet, as the rook lands beside the
    // king's landing square).
    const int lo = std::min({kingFrom, s.kingToCol, rookFrom, s.rookToCol});
    const int hi = std::max({kingFrom, s.kingToCol, rookFrom, s.rookToCol});
    bool clear = true;
    for (int c = lo; c <= hi && clear; ++c)
      if (c != kingFrom && c != rookFrom && rank[c] != '.') clear = false;
    // The king stands, passes and lands on unattacked squares.
    for (int c = std::min(kingFrom, s.kingToCol); c <= std::max(kingFrom, s.kingToCol) && clear; ++c)
      if (enemy[s.row][c] != 0) clear = false;
    if (!clear) continue;
    Move* m = t.getCastle960(white, kingFrom, rookFrom);
    // The rook may have shielded the king's landing square along the back
    // rank (a queen on a1, the rook on b1, the king landing on c1): the map
    // does not show that attack, the trial move does.
    if (m == nullptr || checkAfterMove(m)) continue;
    out[n++] = m;
  }
  return n;
}

int Chessboard::legalMoves(Move** list) {
  movecount = 0;
  const GateContext gate = lineGateContext();
  generate(gate, [this, list, &gate](Move* m, const auto&... ordinary) __attribute__((always_inline)) {
    if constexpr (sizeof...(ordinary) == 0) addMoveGated(list, m, gate);
    else addOrdinaryGated(list, m, gate, ordinary...);
  });
  assert(movecount <= MAX_LEGAL_MOVES);
  list[movecount] = nullptr;
  return movecount;
}

std::vector<Move*> Chessboard::legalMoves() {
  std::vector<Move*> candidates;
  candidates.reserve(64);
  generate(gateContext(), [&candidates](Move* m, const auto&...) {
    if (m != nullptr) candidates.push_back(m);
  });
  for (std::size_t i = candidates.size(); i-- > 0;) {
    Move* m = candidates[i];
    if (potentialCheckAfterMove(m) && checkAfterMove(m))
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) listChecks[i] = givesCheck(candidates[i]);
  return candidates;
}

bool Chessboard::isLegalMove(const Move* m) const {
  if (m == nullptr) return false;
  if ((m->piece > 'a') != wturn) return false;
  if (board[m->orow][m->ocol] != m->piece) return false;
  // A Chess960 castling may end on a square its king or rook stands on.
  if (m->chess960) return board[m->drow][m->rookFromCol] == (wturn ? 'r' : 'R');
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
  const bool white = wturn;
  const char* cells = &board[0][0];
  const int32_t* own = &(white ? wthreats : bthreats)[0][0];
  const int32_t* enemy = &(white ? bthreats : wthreats)[0][0];
  // A capture is good when the victim is worth at least the attacker
  // (lesserValue false), or when the square has more attackers of ours than
  // defenders of theirs. `lesser` holds lesserValue per victim letter, by its
  // low five bits (the same for both cases): B 2, K 11, N 14, P 16, Q 17, R 18.
  constexpr uint32_t PAWN_ONLY = 1u << 16;
  constexpr uint32_t BELOW_ROOK = ~(1u << 17 | 1u << 18);
  constexpr uint32_t BELOW_QUEEN = ~(1u << 17);
  auto consider = [&](Move* const (*captures)[5], uint32_t lesser, int r, int c, char p, int at, int to)
                      __attribute__((always_inline)) {
    const char victim = cells[at];
    if (((lesser >> (victim & 31)) & 1) == 0 || enemy[at] < own[at]) {
      const int slot = t.victimSlot(white, victim);
      addMoveGated(list, slot >= 0 ? captures[to][slot] : t.getMove(r, c, at / 12, at % 12, p, victim), gate);
    }
  };
  // An enemy letter on the cell (not '.', not the frame).
  auto isVictim = [&](char target) {
    return white ? target > '.' && target < 'a' : target > 'a';
  };
  enPassantCaptures([this, list, &gate](Move* m) { addMoveGated(list, m, gate); });
  for (int r = 2; r <= 9; ++r) {
    for (uint64_t mine = piecesOf(board[r], white); mine != 0; mine &= mine - 1) {
      const int c = 2 + std::countr_zero(mine) / 8;
      const char p = board[r][c];
      const int from = 8 * r + c - 18, at = 12 * r + c;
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
        case 'n': case 'N': {
          Move* const (*captures)[5] = t.captureRow(p, from);
          #pragma GCC unroll 8
          for (const auto& j : KNIGHT_JUMPS) {
            const int cell = at + j[0] * 12 + j[1];
            if (isVictim(cells[cell])) consider(captures, PAWN_ONLY, r, c, p, cell, from + j[0] * 8 + j[1]);
          }
          break;
        }
        case 'b': case 'B': case 'r': case 'R': case 'q': case 'Q':
          withRaysOf(p, [&](const auto& rays) __attribute__((always_inline)) {
            Move* const (*captures)[5] = t.captureRow(p, from);
            const uint32_t lesser = p == 'b' || p == 'B' ? PAWN_ONLY : p == 'r' || p == 'R' ? BELOW_ROOK : BELOW_QUEEN;
            #pragma GCC unroll 8
            for (const auto& d : rays) {
              const int cellStep = d[0] * 12 + d[1], squareStep = d[0] * 8 + d[1];
              int cell = at + cellStep, to = from + squareStep;
              while (cells[cell] == '.') {
                cell += cellStep;
                to += squareStep;
              }
              if (isVictim(cells[cell])) consider(captures, lesser, r, c, p, cell, to);
            }
          });
          break;
        case 'k': case 'K': {
          Move* const (*captures)[5] = t.captureRow(p, from);
          #pragma GCC unroll 8
          for (const auto& s : KING_STEPS) {
            const int cell = at + s[0] * 12 + s[1];
            if (isVictim(cells[cell]) && enemy[cell] == 0) {
              const char victim = cells[cell];
              const int slot = t.victimSlot(white, victim);
              const int to = from + s[0] * 8 + s[1];
              addMoveGated(list, slot >= 0 ? captures[to][slot] : t.getMove(r, c, r + s[0], c + s[1], p, victim), gate);
            }
          }
          break;
        }
        default: break;
      }
    }
  }
  list[movecount] = nullptr;
  return movecount;
}

}  // namespace orv
