#include "eval/strong_eval.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace orv {

namespace {

// Bitboards: bit 8 x rank + file (a1 = 0, h8 = 63), the board's square numbers.
using Bits = uint64_t;
constexpr int WHITE = 0, BLACK = 1;
constexpr int PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5;
constexpr Bits FILE_A = 0x0101010101010101ULL;
constexpr Bits FILE_H = FILE_A << 7;
constexpr Bits RANK_1 = 0xFFULL;

constexpr Bits bit(int sq) { return Bits{1} << sq; }
constexpr Bits fileMask(int file) { return FILE_A << file; }
constexpr Bits rankMask(int rank) { return RANK_1 << (8 * rank); }
constexpr Bits adjacentFiles(int file) {
  return (file > 0 ? fileMask(file - 1) : 0) | (file < 7 ? fileMask(file + 1) : 0);
}
// The ranks strictly in front of `rank` from `colour`'s side.
constexpr Bits ranksAhead(int colour, int rank) {
  if (colour == WHITE) return rank >= 7 ? 0 : ~Bits{0} << (8 * (rank + 1));
  return rank <= 0 ? 0 : ~Bits{0} >> (8 * (8 - rank));
}
constexpr int relativeRank(int colour, int sq) { return colour == WHITE ? sq >> 3 : 7 - (sq >> 3); }
constexpr int distance(int a, int b) {
  const int dr = (a >> 3) - (b >> 3), df = (a & 7) - (b & 7);
  return std::max(dr < 0 ? -dr : dr, df < 0 ? -df : df);
}
// Bits set, counted inline (the portable build has no popcount instruction,
// and the library call costs more than this).
constexpr int popCount(Bits b) {
  b = b - ((b >> 1) & 0x5555555555555555ULL);
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}
constexpr bool darkSquare(int sq) { return (((sq >> 3) + (sq & 7)) & 1) == 0; }

constexpr Bits pawnAttacks(int colour, Bits pawns) {
  return colour == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                         : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}
constexpr Bits forward(int colour, Bits b) { return colour == WHITE ? b << 8 : b >> 8; }
// Every square in front of the set, from `colour`'s side.
constexpr Bits fillForward(int colour, Bits b) {
  if (colour == WHITE) {
    b |= b << 8; b |= b << 16; b |= b << 32;
  } else {
    b |= b >> 8; b |= b >> 16; b |= b >> 32;
  }
  return b;
}

constexpr std::array<Bits, 64> stepTable(const int (&steps)[8][2]) {
  std::array<Bits, 64> t{};
  for (int sq = 0; sq < 64; ++sq)
    for (const auto& s : steps) {
      const int r = (sq >> 3) + s[0], f = (sq & 7) + s[1];
      if (r >= 0 && r < 8 && f >= 0 && f < 8) t[sq] |= bit(8 * r + f);
    }
  return t;
}
constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr std::array<Bits, 64> KNIGHT_ATTACKS = stepTable(KNIGHT_STEPS);
constexpr std::array<Bits, 64> KING_ATTACKS = stepTable(KING_STEPS);

// Rays from each square in the eight directions, up to the edge. The first
// four point to higher square numbers, the last four to lower ones.
constexpr int RAY_STEPS[8][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}};
constexpr std::array<std::array<Bits, 64>, 8> RAYS = [] {
  std::array<std::array<Bits, 64>, 8> t{};
  for (int d = 0; d < 8; ++d)
    for (int sq = 0; sq < 64; ++sq) {
      int r = (sq >> 3) + RAY_STEPS[d][0], f = (sq & 7) + RAY_STEPS[d][1];
      while (r >= 0 && r < 8 && f >= 0 && f < 8) {
        t[static_cast<std::size_t>(d)][static_cast<std::size_t>(sq)] |= bit(8 * r + f);
        r += RAY_STEPS[d][0];
        f += RAY_STEPS[d][1];
      }
    }
  return t;
}();
// The ray in direction d up to and including its first occupied square.
inline Bits ray(int d, int sq, Bits occupied) {
  const Bits r = RAYS[static_cast<std::size_t>(d)][static_cast<std::size_t>(sq)];
  const Bits blockers = r & occupied;
  if (blockers == 0) return r;
  const int first = d < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
  return r ^ RAYS[static_cast<std::size_t>(d)][static_cast<std::size_t>(first)];
}
inline Bits rookAttacks(int sq, Bits occupied) {
  return ray(0, sq, occupied) | ray(1, sq, occupied) | ray(4, sq, occupied) | ray(5, sq, occupied);
}
inline Bits bishopAttacks(int sq, Bits occupied) {
  return ray(2, sq, occupied) | ray(3, sq, occupied) | ray(6, sq, occupied) | ray(7, sq, occupied);
}

// A letter's colour and piece (-1: no piece).
struct Letter {
  int8_t colour = -1;
  int8_t piece = -1;
};
constexpr std::array<Letter, 256> LETTERS = [] {
  std::array<Letter, 256> t{};
  const char* const names = "pnbrqk";
  for (int p = 0; p < 6; ++p) {
    t[static_cast<unsigned char>(names[p])] = {WHITE, static_cast<int8_t>(p)};
    t[static_cast<unsigned char>(names[p] - 'a' + 'A')] = {BLACK, static_cast<int8_t>(p)};
  }
  return t;
}();
constexpr Letter letterOf(char c) { return LETTERS[static_cast<unsigned char>(c)]; }

constexpr int PHASE_OF[6] = {0, 1, 1, 2, 4, 0};

constexpr int pstTerm(int colour, int piece, int sq) {
  const int rel = colour == WHITE ? sq : sq ^ 56;
  const int rank = rel >> 3, file = rel & 7;
  const int folded = file < 4 ? file : 7 - file;
  // A pawn stands on ranks 2-7 (the set-up refuses others; the clamp keeps the index in the table regardless).
  if (piece == PAWN) return term::PST_PAWN + (std::clamp(rank, 1, 6) - 1) * 4 + folded;
  return term::PST_KNIGHT + (piece - 1) * term::PST_PIECE_SQUARES + rank * 4 + folded;
}

// Keys of the pawns, for the pawn cache: one random number per colour and square.
constexpr std::array<uint64_t, 128> PAWN_KEYS = [] {
  std::array<uint64_t, 128> k{};
  uint64_t x = 0x6a09e667f3bcc909ULL;
  for (auto& v : k) {
    x += 0x9e3779b97f4a7c15ULL;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    v = z ^ (z >> 31);
  }
  return k;
}();

// The board's square number of grid cell (row, col).
constexpr int squareOf(int row, int col) { return 8 * (row - 2) + (col - 2); }

int blend(Score s, int phase, int scale) {
  const int eg = s.eg * scale / StrongEvaluator::FULL_SCALE;
  return (s.mg * phase + eg * (StrongEvaluator::MAX_PHASE - phase)) / StrongEvaluator::MAX_PHASE;
}

}  // namespace

struct StrongEvaluator::PawnEntry {
  uint64_t key = 0;
  bool valid = false;
  Score score;                  // the pawn-only terms, White's view
  std::array<Bits, 2> passed{};
};

Score traceSums(const StrongTrace& t, const StrongWeights& w) {
  Score s;
  for (int i = 0; i < STRONG_TERM_COUNT; ++i) s += w.w[static_cast<std::size_t>(i)] * t.coef[static_cast<std::size_t>(i)];
  return s;
}

int traceScore(const StrongTrace& t, const StrongWeights& w) {
  const int v = blend(traceSums(t, w), t.phase, t.scale);
  return t.whiteToMove ? v : -v;
}

StrongEvaluator::StrongEvaluator(const StrongWeights& w)
    : weights(w),
      undo(std::make_unique<std::array<Undo, Chessboard::MAX_GAME_LENGTH>>()),
      pawnCache(std::make_unique<PawnEntry[]>(PAWN_CACHE_ENTRIES)) {}

StrongEvaluator::~StrongEvaluator() = default;

void StrongEvaluator::startSearch(const Chessboard& root) {
  rebuild(root);
  for (int i = 0; i < PAWN_CACHE_ENTRIES; ++i) pawnCache[i].valid = false;
}

void StrongEvaluator::rebuild(const Chessboard& b) {
  // The weights may have changed since the last search: the piece-square sums anew.
  fillPieceSquares();
  grid.fill('.');
  pieceBits = {};
  inc = Incremental{};
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) setSquare(squareOf(row, col), b.board[row][col]);
}

void StrongEvaluator::fillPieceSquares() {
  const auto& w = weights.w;
  for (int colour = 0; colour < 2; ++colour)
    for (int piece = 0; piece < 6; ++piece)
      for (int sq = 0; sq < 64; ++sq) {
        Score s = w[static_cast<std::size_t>(pstTerm(colour, piece, sq))];
        if (piece != KING) s += w[static_cast<std::size_t>(term::MATERIAL + piece)];
        pieceSquare[static_cast<std::size_t>(6 * colour + piece)][static_cast<std::size_t>(sq)] =
            colour == WHITE ? s : s * -1;
      }
}

void StrongEvaluator::setSquare(int sq, char c) {
  auto account = [&](char letter, int sign) {
    const Letter l = letterOf(letter);
    if (l.piece < 0) return;
    const Score s = pieceSquare[static_cast<std::size_t>(6 * l.colour + l.piece)][static_cast<std::size_t>(sq)];
    if (sign > 0) inc.psqt += s;
    else inc.psqt -= s;
    inc.phase += PHASE_OF[l.piece] * sign;
    if (l.piece == PAWN) inc.pawnKey ^= PAWN_KEYS[static_cast<std::size_t>(64 * l.colour + sq)];
    pieceBits[static_cast<std::size_t>(l.colour)][static_cast<std::size_t>(l.piece)] ^= bit(sq);
  };
  account(grid[static_cast<std::size_t>(sq)], -1);
  account(c, 1);
  grid[static_cast<std::size_t>(sq)] = c;
}

void StrongEvaluator::flipBit(char letter, int sq) {
  const Letter l = letterOf(letter);
  if (l.piece >= 0) pieceBits[static_cast<std::size_t>(l.colour)][static_cast<std::size_t>(l.piece)] ^= bit(sq);
}

void StrongEvaluator::afterMake(const Chessboard& b, const Move& m) {
  Undo& u = (*undo)[static_cast<std::size_t>(b.movenr - 1)];
  u.state = inc;
  u.count = 0;
  auto look = [&](int row, int col) {
    const int sq = squareOf(row, col);
    const char now = b.board[row][col];
    if (grid[static_cast<std::size_t>(sq)] == now) return;
    u.changes[static_cast<std::size_t>(u.count++)] = {static_cast<int8_t>(sq), grid[static_cast<std::size_t>(sq)]};
    setSquare(sq, now);
  };
  if (m.castle) {
    // King and rook both stay on the back rank: compare the whole rank.
    for (int col = 2; col <= 9; ++col) look(m.orow, col);
  } else {
    look(m.orow, m.ocol);
    look(m.drow, m.dcol);
    if (m.enpassant) look(m.orow, m.dcol);
  }
  assert(incrementalAgrees(b));
}

void StrongEvaluator::afterUnmake(const Chessboard& b) {
  const Undo& u = (*undo)[static_cast<std::size_t>(b.movenr)];
  for (int i = u.count - 1; i >= 0; --i) {
    const Change& c = u.changes[static_cast<std::size_t>(i)];
    flipBit(grid[static_cast<std::size_t>(c.square)], c.square);
    flipBit(c.before, c.square);
    grid[static_cast<std::size_t>(c.square)] = c.before;
  }
  inc = u.state;
  assert(incrementalAgrees(b));
}

bool StrongEvaluator::incrementalAgrees(const Chessboard& b) const {
  // A recount of the board's grid by the same accounting.
  Incremental fresh;
  const auto& w = weights.w;
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      const int sq = squareOf(row, col);
      if (grid[static_cast<std::size_t>(sq)] != b.board[row][col]) return false;
      const Letter l = letterOf(b.board[row][col]);
      for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 6; ++p)
          if (((pieceBits[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] >> sq) & 1) != (c == l.colour && p == l.piece))
            return false;
      if (l.piece < 0) continue;
      const int side = l.colour == WHITE ? 1 : -1;
      if (l.piece != KING) fresh.psqt += w[static_cast<std::size_t>(term::MATERIAL + l.piece)] * side;
      fresh.psqt += w[static_cast<std::size_t>(pstTerm(l.colour, l.piece, sq))] * side;
      fresh.phase += PHASE_OF[l.piece];
      if (l.piece == PAWN) fresh.pawnKey ^= PAWN_KEYS[static_cast<std::size_t>(64 * l.colour + sq)];
    }
  return fresh.psqt == inc.psqt && fresh.phase == inc.phase && fresh.pawnKey == inc.pawnKey;
}

int StrongEvaluator::evaluateCentipawns(const Chessboard& b) { return compute<false>(b, inc, nullptr); }

int StrongEvaluator::evaluateFresh(const Chessboard& b, StrongTrace* trace) {
  rebuild(b);
  if (trace == nullptr) return compute<false>(b, inc, nullptr);
  *trace = StrongTrace{};
  return compute<true>(b, inc, trace);
}

template <bool Traced>
int StrongEvaluator::compute(const Chessboard& b, const Incremental& state, StrongTrace* trace) {
  const auto& w = weights.w;
  Score score = state.psqt;  // White's view
  auto add = [&](int t, int colour, int n) {
    if (n == 0) return;
    const int signedN = colour == WHITE ? n : -n;
    score += w[static_cast<std::size_t>(t)] * signedN;
    if constexpr (Traced) trace->coef[static_cast<std::size_t>(t)] += signedN;
  };

  // Step 1. The bitboards (and, traced, the material and piece-square counts).
  const std::array<std::array<Bits, 6>, 2>& pieces = pieceBits;
  if constexpr (Traced) {
    for (int c = 0; c < 2; ++c)
      for (int p = 0; p < 6; ++p)
        for (Bits set = pieces[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)]; set != 0; set &= set - 1) {
          const int s = c == WHITE ? 1 : -1;
          if (p != KING) trace->coef[static_cast<std::size_t>(term::MATERIAL + p)] += s;
          trace->coef[static_cast<std::size_t>(pstTerm(c, p, std::countr_zero(set)))] += s;
        }
  }
  std::array<Bits, 2> occ{};
  for (int c = 0; c < 2; ++c)
    for (Bits p : pieces[static_cast<std::size_t>(c)]) occ[static_cast<std::size_t>(c)] |= p;
  const Bits all = occ[0] | occ[1];
  auto P = [&](int c, int p) { return pieces[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)]; };
  // A board without both kings is no position the search reaches; score its material alone.
  if (P(WHITE, KING) == 0 || P(BLACK, KING) == 0) {
    const int v = blend(score, std::min(state.phase, MAX_PHASE), FULL_SCALE);
    if constexpr (Traced) {
      trace->phase = std::min(state.phase, MAX_PHASE);
      trace->whiteToMove = b.wturn;
    }
    return b.wturn ? v : -v;
  }
  const std::array<int, 2> kingSq = {std::countr_zero(P(WHITE, KING)), std::countr_zero(P(BLACK, KING))};

  // Step 2. Pawn structure: the terms of the pawns alone, through the cache.
  std::array<Bits, 2> pawnAtt = {pawnAttacks(WHITE, P(WHITE, PAWN)), pawnAttacks(BLACK, P(BLACK, PAWN))};
  std::array<Bits, 2> passed{};
  {
    PawnEntry* entry = nullptr;
    if constexpr (!Traced) {
      entry = &pawnCache[state.pawnKey & (PAWN_CACHE_ENTRIES - 1)];
      if (entry->valid && entry->key == state.pawnKey) {
        score += entry->score;
        passed = entry->passed;
      } else {
        entry->valid = false;
      }
    }
    if (entry == nullptr || !entry->valid) {
      const Score before = score;
      for (int c = 0; c < 2; ++c) {
        const int them = 1 - c;
        const Bits ours = P(c, PAWN), theirs = P(them, PAWN);
        for (Bits pawns = ours; pawns != 0; pawns &= pawns - 1) {
          const int sq = std::countr_zero(pawns);
          const int file = sq & 7, rr = relativeRank(c, sq);
          const Bits adjacent = adjacentFiles(file);
          const Bits ahead = ranksAhead(c, sq >> 3);
          const Bits aheadOnFile = ahead & fileMask(file);
          const bool isolated = (ours & adjacent) == 0;
          if (isolated) add(term::ISOLATED, c, 1);
          if (ours & aheadOnFile) add(term::DOUBLED, c, 1);
          const bool supported = (pawnAttacks(them, bit(sq)) & ours) != 0;
          const bool phalanx = (ours & adjacent & rankMask(sq >> 3)) != 0;
          if (supported) add(term::CONNECTED + rr - 1, c, 1);
          if (phalanx) add(term::PHALANX + rr - 1, c, 1);
          // Backward: no pawn of ours beside or behind on the neighbouring
          // files can come to its help, and an enemy pawn holds its stop square.
          if (!isolated && (ours & adjacent & ~ahead & ~rankMask(sq >> 3)) == 0 && !phalanx &&
              (pawnAtt[static_cast<std::size_t>(them)] & forward(c, bit(sq))) != 0)
            add(term::BACKWARD, c, 1);
          const Bits span = ahead & (adjacent | fileMask(file));
          if ((theirs & span) == 0 && (ours & aheadOnFile) == 0) {
            passed[static_cast<std::size_t>(c)] |= bit(sq);
            add(term::PASSED + rr - 1, c, 1);
          }
        }
      }
      if constexpr (!Traced) {
        entry->key = state.pawnKey;
        entry->valid = true;
        entry->score = score;
        entry->score -= before;
        entry->passed = passed;
      }
    }
  }

  // Step 3. Attacks, mobility, the pieces' own terms and the attacks on the kings.
  std::array<std::array<Bits, 6>, 2> attacks{};
  std::array<Bits, 2> attacked{}, twice{};
  std::array<Bits, 2> zone{};
  for (int c = 0; c < 2; ++c) {
    const Bits k = KING_ATTACKS[static_cast<std::size_t>(kingSq[static_cast<std::size_t>(c)])];
    attacks[static_cast<std::size_t>(c)][KING] = k;
    attacks[static_cast<std::size_t>(c)][PAWN] = pawnAtt[static_cast<std::size_t>(c)];
    attacked[static_cast<std::size_t>(c)] = k | pawnAtt[static_cast<std::size_t>(c)];
    twice[static_cast<std::size_t>(c)] = k & pawnAtt[static_cast<std::size_t>(c)];
    const Bits z = k | bit(kingSq[static_cast<std::size_t>(c)]);
    zone[static_cast<std::size_t>(c)] = z | forward(c, z);
  }
  std::array<int, 2> attackers{}, zoneAttacks{};
  std::array<std::array<int, 4>, 2> attackersByPiece{};
  for (int c = 0; c < 2; ++c) {
    const int them = 1 - c;
    const std::size_t cs = static_cast<std::size_t>(c);
    const Bits mobilityArea = ~(P(c, PAWN) | P(c, KING) | pawnAtt[static_cast<std::size_t>(them)]);
    const Bits enemyZone = zone[static_cast<std::size_t>(them)];
    const Bits enemySpan = pawnAttacks(them, fillForward(them, P(them, PAWN)));
    const Bits allPawns = P(WHITE, PAWN) | P(BLACK, PAWN);
    const int mobilityStart[5] = {0, term::MOBILITY_KNIGHT, term::MOBILITY_BISHOP, term::MOBILITY_ROOK,
                                  term::MOBILITY_QUEEN};
    for (int p = KNIGHT; p <= QUEEN; ++p) {
      for (Bits set = P(c, p); set != 0; set &= set - 1) {
        const int sq = std::countr_zero(set);
        Bits a;
        switch (p) {
          case KNIGHT: a = KNIGHT_ATTACKS[static_cast<std::size_t>(sq)]; break;
          case BISHOP: a = bishopAttacks(sq, all); break;
          case ROOK: a = rookAttacks(sq, all); break;
          default: a = bishopAttacks(sq, all) | rookAttacks(sq, all); break;
        }
        twice[cs] |= attacked[cs] & a;
        attacked[cs] |= a;
        attacks[cs][static_cast<std::size_t>(p)] |= a;
        const int mobility = popCount(a & mobilityArea);
        add(mobilityStart[p] + mobility, c, 1);
        if (a & enemyZone) {
          ++attackers[cs];
          ++attackersByPiece[cs][static_cast<std::size_t>(p - 1)];
          zoneAttacks[cs] += popCount(a & enemyZone);
        }
        const int rr = relativeRank(c, sq);
        const int file = sq & 7;
        if (p == KNIGHT || p == BISHOP) {
          if (rr >= 3 && rr <= 5 && (pawnAtt[cs] & bit(sq)) && !(enemySpan & bit(sq)))
            add(p == KNIGHT ? term::KNIGHT_OUTPOST : term::BISHOP_OUTPOST, c, 1);
          if (forward(c, bit(sq)) & allPawns) add(term::MINOR_BEHIND_PAWN, c, 1);
          if (p == BISHOP) {
            // A bishop that took on a7 (h7) and is shut in by b6 (g6).
            const int rel = c == WHITE ? sq : sq ^ 56;
            const int flip = c == WHITE ? 0 : 56;
            if ((rel == 48 && (P(them, PAWN) & bit(41 ^ flip))) || (rel == 55 && (P(them, PAWN) & bit(46 ^ flip))))
              add(term::TRAPPED_BISHOP, c, 1);
          }
        }
        if (p == ROOK || p == QUEEN) {
          const Bits f = fileMask(file);
          const bool open = (allPawns & f) == 0;
          const bool seventh = rr == 6 && (relativeRank(c, kingSq[static_cast<std::size_t>(them)]) == 7 ||
                                           (P(them, PAWN) & rankMask(c == WHITE ? 6 : 1)) != 0);
          if (p == ROOK) {
            if (open) add(term::ROOK_OPEN_FILE, c, 1);
            else if ((P(c, PAWN) & f) == 0) add(term::ROOK_SEMI_OPEN_FILE, c, 1);
            if (seventh) add(term::ROOK_SEVENTH, c, 1);
            // A rook shut in on the back rank by its own uncastled king.
            const int ks = kingSq[cs], kf = ks & 7;
            if (rr == 0 && mobility <= 3 && relativeRank(c, ks) == 0 &&
                ((kf >= 4 && file > kf) || (kf <= 3 && file < kf)))
              add(term::TRAPPED_ROOK, c, 1);
          } else {
            if (open) add(term::QUEEN_OPEN_FILE, c, 1);
            if (seventh) add(term::QUEEN_SEVENTH, c, 1);
          }
        }
      }
    }
  }

  // Step 4. King safety: attacks on the zone (counted once two pieces join
  // in), safe checks, and for each king its shelter and the storm against it.
  for (int c = 0; c < 2; ++c) {
    const int them = 1 - c;
    const std::size_t cs = static_cast<std::size_t>(c), ts = static_cast<std::size_t>(them);
    const Bits enemyZone = zone[ts];
    if (attackers[cs] >= 2) {
      for (int k = 0; k < 4; ++k) add(term::KING_ATTACKER + k, c, attackersByPiece[cs][static_cast<std::size_t>(k)]);
      add(term::KING_ZONE_ATTACKS, c, zoneAttacks[cs]);
      const Bits weak = enemyZone & attacked[cs] & (~attacked[ts] | (attacks[ts][KING] & ~twice[ts]));
      add(term::KING_WEAK_SQUARES, c, popCount(weak));
    }
    const int ks = kingSq[ts];
    const Bits safe = ~occ[cs] & ~attacked[ts];
    const Bits diagonal = bishopAttacks(ks, all), straight = rookAttacks(ks, all);
    add(term::SAFE_CHECK + 0, c, popCount(KNIGHT_ATTACKS[static_cast<std::size_t>(ks)] & attacks[cs][KNIGHT] & safe));
    add(term::SAFE_CHECK + 1, c, popCount(diagonal & attacks[cs][BISHOP] & safe));
    add(term::SAFE_CHECK + 2, c, popCount(straight & attacks[cs][ROOK] & safe));
    add(term::SAFE_CHECK + 3, c, popCount((diagonal | straight) & attacks[cs][QUEEN] & safe));

    // Shelter and storm for c's own king, on its file and the two beside it
    // (an edge king counts the b- or g-file group).
    const int kingSquare = kingSq[cs];
    const int kingFile = kingSquare & 7;
    const int centre = std::clamp(kingFile, 1, 6);
    const Bits inFront = ranksAhead(c, kingSquare >> 3) | rankMask(kingSquare >> 3);
    for (int f = centre - 1; f <= centre + 1; ++f) {
      const Bits ours = P(c, PAWN) & fileMask(f) & inFront;
      const Bits theirs = P(them, PAWN) & fileMask(f) & inFront;
      int shelter = 0;
      if (ours) shelter = relativeRank(c, c == WHITE ? std::countr_zero(ours) : 63 - std::countl_zero(ours));
      add((f == kingFile ? term::SHELTER_KING_FILE : term::SHELTER_SIDE_FILE) + shelter, c, 1);
      int storm = 0;
      bool blocked = false;
      if (theirs) {
        const int nearest = c == WHITE ? std::countr_zero(theirs) : 63 - std::countl_zero(theirs);
        storm = relativeRank(c, nearest);
        blocked = (forward(them, bit(nearest)) & P(c, PAWN)) != 0;
      }
      add((blocked ? term::STORM_BLOCKED : term::STORM_FREE) + std::min(storm, term::PAWN_RANKS - 1), c, 1);
    }
  }

  // Step 5. Passed pawns: the path, the kings and the support.
  for (int c = 0; c < 2; ++c) {
    const int them = 1 - c;
    for (Bits set = passed[static_cast<std::size_t>(c)]; set != 0; set &= set - 1) {
      const int sq = std::countr_zero(set);
      const int rr = relativeRank(c, sq);
      const Bits path = ranksAhead(c, sq >> 3) & fileMask(sq & 7);
      if ((path & all) == 0 && (path & attacked[static_cast<std::size_t>(them)]) == 0)
        add(term::PASSED_FREE + rr - 1, c, 1);
      const int stop = c == WHITE ? sq + 8 : sq - 8;
      const int factor = std::max(0, rr - 2);
      add(term::PASSED_OWN_KING, c, factor * distance(kingSq[static_cast<std::size_t>(c)], stop));
      add(term::PASSED_ENEMY_KING, c, factor * distance(kingSq[static_cast<std::size_t>(them)], stop));
      if (attacked[static_cast<std::size_t>(c)] & bit(stop)) add(term::PASSED_SUPPORTED, c, 1);
    }
  }

  // Step 6. Bishop pair and threats.
  for (int c = 0; c < 2; ++c) {
    const int them = 1 - c;
    const std::size_t cs = static_cast<std::size_t>(c), ts = static_cast<std::size_t>(them);
    if (popCount(P(c, BISHOP)) >= 2) add(term::BISHOP_PAIR, c, 1);
    const Bits theirPieces = P(them, KNIGHT) | P(them, BISHOP) | P(them, ROOK) | P(them, QUEEN);
    add(term::THREAT_BY_PAWN, c, popCount(pawnAtt[cs] & theirPieces));
    const Bits minors = attacks[cs][KNIGHT] | attacks[cs][BISHOP];
    add(term::THREAT_MINOR_ON_ROOK, c, popCount(minors & P(them, ROOK)));
    add(term::THREAT_MINOR_ON_QUEEN, c, popCount(minors & P(them, QUEEN)));
    add(term::THREAT_ROOK_ON_QUEEN, c, popCount(attacks[cs][ROOK] & P(them, QUEEN)));
    add(term::HANGING, c, popCount(attacked[cs] & ~attacked[ts] & theirPieces));
  }
  add(term::TEMPO, b.wturn ? WHITE : BLACK, 1);

  // Step 7. Phase, and the scale of endings the side ahead can hardly win.
  const int phase = std::min(state.phase, MAX_PHASE);
  int scale = FULL_SCALE;
  if (score.eg != 0) {
    const int strong = score.eg > 0 ? WHITE : BLACK, weak = 1 - strong;
    auto minorMaterial = [&](int c) { return 3 * popCount(P(c, KNIGHT) | P(c, BISHOP)); };
    auto material = [&](int c) {
      return minorMaterial(c) + 5 * popCount(P(c, ROOK)) + 9 * popCount(P(c, QUEEN));
    };
    const int strongPieces = material(strong), weakPieces = material(weak);
    const Bits strongPawns = P(strong, PAWN);
    const bool onlyKnights = P(strong, BISHOP) == 0 && P(strong, ROOK) == 0 && P(strong, QUEEN) == 0;
    if (strongPawns == 0 && (strongPieces <= 3 || (onlyKnights && popCount(P(strong, KNIGHT)) <= 2))) {
      scale = 0;  // a lone minor or two knights cannot force mate
    } else if (strongPawns == 0 && strongPieces - weakPieces <= 3) {
      scale = 16;  // a minor piece up at most, no pawns: R+minor v R, B+N v B...
    } else if (popCount(P(WHITE, BISHOP)) == 1 && popCount(P(BLACK, BISHOP)) == 1 &&
               darkSquare(std::countr_zero(P(WHITE, BISHOP))) != darkSquare(std::countr_zero(P(BLACK, BISHOP)))) {
      const bool bishopsAlone = minorMaterial(WHITE) == 3 && minorMaterial(BLACK) == 3 &&
                                material(WHITE) == 3 && material(BLACK) == 3;
      scale = bishopsAlone ? 22 : 46;
    }
    // A rook's pawn the bishop cannot help to queen, with the defending king in the corner.
    if (scale == FULL_SCALE && strongPieces == 3 && popCount(P(strong, BISHOP)) == 1 && strongPawns != 0 &&
        ((strongPawns & ~FILE_A) == 0 || (strongPawns & ~FILE_H) == 0)) {
      const int file = (strongPawns & FILE_A) ? 0 : 7;
      const int queening = strong == WHITE ? 56 + file : file;
      if (darkSquare(queening) != darkSquare(std::countr_zero(P(strong, BISHOP))) &&
          distance(kingSq[static_cast<std::size_t>(weak)], queening) <= 1)
        scale = 0;
    }
  }
  if constexpr (Traced) {
    trace->phase = phase;
    trace->scale = scale;
    trace->whiteToMove = b.wturn;
  }
  const int v = blend(score, phase, scale);
  return b.wturn ? v : -v;
}

template int StrongEvaluator::compute<false>(const Chessboard&, const Incremental&, StrongTrace*);
template int StrongEvaluator::compute<true>(const Chessboard&, const Incremental&, StrongTrace*);

std::vector<std::string> strongEvalListing(const Chessboard& b, const StrongWeights& w) {
  StrongEvaluator e(w);
  StrongTrace t;
  const int score = e.evaluateFresh(b, &t);
  std::vector<std::string> out;
  char line[160];
  std::snprintf(line, sizeof line, "%-30s %6s %7s %7s", "term (White - Black)", "count", "mg", "eg");
  out.emplace_back(line);
  auto groupTotal = [&](const char* group, Score sum) {
    std::snprintf(line, sizeof line, "%-30s %6s %7d %7d", (std::string("= ") + group).c_str(), "", sum.mg, sum.eg);
    out.emplace_back(line);
  };
  Score groupSum;
  const char* group = strongTermGroup(0);
  for (int i = 0; i < STRONG_TERM_COUNT; ++i) {
    if (std::string_view(strongTermGroup(i)) != group) {
      groupTotal(group, groupSum);
      group = strongTermGroup(i);
      groupSum = Score{};
    }
    const int n = t.coef[static_cast<std::size_t>(i)];
    if (n == 0) continue;
    const Score s = w.w[static_cast<std::size_t>(i)] * n;
    groupSum += s;
    std::snprintf(line, sizeof line, "  %-28s %6d %7d %7d", strongTermName(i).c_str(), n, s.mg, s.eg);
    out.emplace_back(line);
  }
  groupTotal(group, groupSum);
  const Score total = traceSums(t, w);
  groupTotal("total", total);
  const int egScaled = total.eg * t.scale / StrongEvaluator::FULL_SCALE;
  std::snprintf(line, sizeof line, "phase %d/%d, endgame scale %d/%d: endgame %d, blend %d (White's view)", t.phase,
                StrongEvaluator::MAX_PHASE, t.scale, StrongEvaluator::FULL_SCALE, egScaled,
                t.whiteToMove ? score : -score);
  out.emplace_back(line);
  std::snprintf(line, sizeof line, "evaluation %d centipawns for the side to move (%s)", score,
                t.whiteToMove ? "White" : "Black");
  out.emplace_back(line);
  return out;
}

}  // namespace orv
