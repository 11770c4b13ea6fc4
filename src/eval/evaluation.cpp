#include "eval/evaluation.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/chessboard.h"

namespace orv {

namespace {

float bounded(float x) {
  if (x <= -1.0f) return -1.0f;
  if (x >= 1.0f) return 1.0f;
  return x;
}

bool isBlack(char c) { return c > '.' && c < 'a'; }
bool isWhite(char c) { return c > 'a'; }

// Score added to the positional sum when a lone passed pawn wins the race.
constexpr float PAWN_RACE = 24.0f;

// The two sums over the attack maps, taken in one pass.
struct ThreatSums {
  float threats = 0.0f;  // the attack-count differences over THREATDIFF, square by square
  int centre = 0;        // centreControl()
};

#if defined(__SSE2__)
// Per row of the centre (rows 4..7): kingsCentrality of columns 2..9 as
// eight 16-bit lanes, zero outside columns 4..7. An attack count is at most
// the number of a side's pieces, so each difference fits 16 bits and the
// pairwise multiply-add gives the exact integer sum.
struct alignas(16) CentreWeights {
  int16_t row[4][8];
  const int16_t* operator[](int k) const { return row[k]; }
};
const CentreWeights CENTRE_WEIGHTS = [] {
  CentreWeights weights{};
  for (int r = 4; r <= 7; ++r)
    for (int c = 4; c <= 7; ++c) weights.row[r - 4][c - 2] = static_cast<int16_t>(kingsCentrality[r][c]);
  return weights;
}();
#endif

ThreatSums threatSums(const Chessboard& cb, float threatDiff) {
  ThreatSums sums;
  float T = 0.0f;
#if defined(__SSE2__)
  // Square by square (row 2 + s / 8, column 2 + s % 8): d = white - black,
  // then d / THREATDIFF. The conversion of a small integer is exact and a
  // packed division rounds each lane as the scalar division does, so the
  // quotients are the same floats.
  const __m128 divisor = _mm_set1_ps(threatDiff);
  alignas(16) float quotient[64];
  __m128i centre = _mm_setzero_si128();
  [&]<size_t... Row>(std::index_sequence<Row...>) {
    (
        [&] {
          constexpr int r = 2 + static_cast<int>(Row);
          const auto* w = reinterpret_cast<const __m128i*>(&cb.wthreats[r][2]);
          const auto* b = reinterpret_cast<const __m128i*>(&cb.bthreats[r][2]);
          const __m128i low = _mm_sub_epi32(_mm_loadu_si128(w), _mm_loadu_si128(b));
          const __m128i high = _mm_sub_epi32(_mm_loadu_si128(w + 1), _mm_loadu_si128(b + 1));
          _mm_store_ps(quotient + 8 * Row, _mm_div_ps(_mm_cvtepi32_ps(low), divisor));
          _mm_store_ps(quotient + 8 * Row + 4, _mm_div_ps(_mm_cvtepi32_ps(high), divisor));
          if constexpr (r >= 4 && r <= 7) {
            const auto* weights = reinterpret_cast<const __m128i*>(CENTRE_WEIGHTS[r - 4]);
            centre = _mm_add_epi32(centre, _mm_madd_epi16(_mm_packs_epi32(low, high), _mm_load_si128(weights)));
          }
        }(),
        ...);
  }(std::make_index_sequence<8>{});
  // Added one square at a time, in board order (the fold runs left to right).
  // The barrier makes the compiler read the quotients back from the array,
  // one memory operand per addition, instead of picking each lane out of the
  // vectors with shuffles.
  asm volatile("" : : "r"(quotient) : "memory");
  [&]<size_t... Square>(std::index_sequence<Square...>) {
    ((T += quotient[Square]), ...);
  }(std::make_index_sequence<64>{});
  centre = _mm_add_epi32(centre, _mm_unpackhi_epi64(centre, centre));
  centre = _mm_add_epi32(centre, _mm_shuffle_epi32(centre, 1));
  sums.centre = _mm_cvtsi128_si32(centre);
#else
  for (int r = 2; r <= 9; ++r) {
    for (int c = 2; c <= 9; ++c) {
      const int d = cb.wthreats[r][c] - cb.bthreats[r][c];
      if (r >= 4 && r <= 7 && c >= 4 && c <= 7) sums.centre += d * kingsCentrality[r][c];
      T += static_cast<float>(d) / threatDiff;
    }
  }
#endif
  sums.threats = T;
  return sums;
}

// The attack counts on the squares next to each king: Black's attacks
// around the white king and White's around the black king. Squares off the
// board add nothing: no attack is ever counted on the maps' frame.
struct KingZones {
  int white = 0;
  int black = 0;
};

#if defined(__SSE2__)
// Of the four columns kc - 1 .. kc + 2 read from each of the rows above, at
// and below the king, the last lies outside the zone, and in the king's own
// row so does the second (the king's square). The frame is two cells wide,
// so every read stays inside the map.
alignas(16) constexpr int32_t ZONE_ROW[4] = {-1, -1, -1, 0};
alignas(16) constexpr int32_t ZONE_LEVEL[4] = {-1, 0, -1, 0};

// The lane-wise counts of one king's zone, still to be added up.
__m128i zoneLanes(const int32_t (*threats)[12], int kr, int kc) {
  auto row = [&](int r, const int32_t* mask) {
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&threats[r][kc - 1])),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
  };
  return _mm_add_epi32(_mm_add_epi32(row(kr - 1, ZONE_ROW), row(kr, ZONE_LEVEL)), row(kr + 1, ZONE_ROW));
}
#endif

KingZones kingZoneAttacks(const Chessboard& cb) {
  KingZones zones;
#if defined(__SSE2__)
  const __m128i w = zoneLanes(cb.bthreats, cb.wkingrow, cb.wkingcol);
  const __m128i b = zoneLanes(cb.wthreats, cb.bkingrow, cb.bkingcol);
  // Lanes (w0 + w2, b0 + b2, w1 + w3, b1 + b3), then the two halves added.
  const __m128i pairs = _mm_add_epi32(_mm_unpacklo_epi32(w, b), _mm_unpackhi_epi32(w, b));
  const __m128i sums = _mm_add_epi32(pairs, _mm_unpackhi_epi64(pairs, pairs));
  zones.white = _mm_cvtsi128_si32(sums);
  zones.black = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, 1));
#else
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) continue;
      const int wr = cb.wkingrow + dr, wc = cb.wkingcol + dc;
      zones.white += cb.bthreats[wr][wc];
      const int br = cb.bkingrow + dr, bc = cb.bkingcol + dc;
      zones.black += cb.wthreats[br][bc];
    }
  }
#endif
  return zones;
}

// The centrality tables as floats by square, from each side's point of view
// (Black reads row 11 - r). The conversions are exact, so multiplying a
// weight by an entry gives the same float as converting at the product.
// Also by square: the square's place in the flat grid (12 * row + column),
// and the pawn-push multipliers (float)(row - 3) for White and (float)(8 - row)
// for Black, exact as well.
struct SquareTables {
  float whiteKnight[64], blackKnight[64], whiteBishop[64], blackBishop[64];
  float whitePush[64], blackPush[64];
  uint8_t grid[64];
};
const SquareTables SQUARE_TABLES = [] {
  SquareTables t{};
  for (int s = 0; s < 64; ++s) {
    const int r = gridRowOf(s), c = gridColOf(s);
    t.whiteKnight[s] = static_cast<float>(knightsCentrality[r][c]);
    t.blackKnight[s] = static_cast<float>(knightsCentrality[11 - r][c]);
    t.whiteBishop[s] = static_cast<float>(bishopsCentrality[r][c]);
    t.blackBishop[s] = static_cast<float>(bishopsCentrality[11 - r][c]);
    t.whitePush[s] = static_cast<float>(r - 3);
    t.blackPush[s] = static_cast<float>(8 - r);
    t.grid[s] = static_cast<uint8_t>(12 * r + c);
  }
  return t;
}();

// The letters the piece scan meets (every visited square holds one of them),
// numbered densely so that the scan's dispatch needs no range test. Other
// letters map to the first kind; the scan never looks them up.
enum class PieceKind : uint8_t {
  WhiteBishop, BlackBishop, WhiteKnight, BlackKnight, WhiteRook, BlackRook, WhitePawn, BlackPawn
};
constexpr std::array<PieceKind, 256> PIECE_KINDS = [] {
  std::array<PieceKind, 256> kinds{};
  kinds['b'] = PieceKind::WhiteBishop;
  kinds['B'] = PieceKind::BlackBishop;
  kinds['n'] = PieceKind::WhiteKnight;
  kinds['N'] = PieceKind::BlackKnight;
  kinds['r'] = PieceKind::WhiteRook;
  kinds['R'] = PieceKind::BlackRook;
  kinds['p'] = PieceKind::WhitePawn;
  kinds['P'] = PieceKind::BlackPawn;
  return kinds;
}();

// Files c..f (columns 4..7): White's pawns on rows 4..9, Black's on rows 2..7
// earn the pawn-push term.
constexpr uint64_t WHITE_PUSH_SQUARES = 0x3C3C3C3C3C3C0000ULL;
constexpr uint64_t BLACK_PUSH_SQUARES = 0x00003C3C3C3C3C3CULL;

// connectedRooks on square sets. For a rook on square s, with `occupied` the
// non-empty squares and `rooks` the squares of its colour's rooks: the rook
// is connected when the square right above or right beside it holds a rook
// of its colour, or when the nearest occupied square further up its file, or
// further right along its rank, does.
struct RookRays {
  uint64_t next[64];    // the square above and the square to the right, where on the board
  uint64_t up[64];      // the file from two squares above on
  uint64_t right[64];   // the rank from two squares to the right on
};

constexpr RookRays makeRookRays() {
  RookRays rays{};
  for (int s = 0; s < 64; ++s) {
    const int rank = s / 8, file = s % 8;
    if (rank < 7) rays.next[s] |= uint64_t{1} << (s + 8);
    if (file < 7) rays.next[s] |= uint64_t{1} << (s + 1);
    for (int k = rank + 2; k < 8; ++k) rays.up[s] |= uint64_t{1} << (8 * k + file);
    for (int k = file + 2; k < 8; ++k) rays.right[s] |= uint64_t{1} << (8 * rank + k);
  }
  return rays;
}

constexpr RookRays ROOK_RAYS = makeRookRays();

bool rookConnected(int s, uint64_t rooks, uint64_t occupied) {
  const uint64_t up = occupied & ROOK_RAYS.up[s];
  const uint64_t right = occupied & ROOK_RAYS.right[s];
  // x & (0 - x) keeps the lowest square of x: the nearest one either way.
  return (rooks & (ROOK_RAYS.next[s] | (up & (0 - up)) | (right & (0 - right)))) != 0;
}

}  // namespace

int centreControl(const Chessboard& cb) {
  int sum = 0;
  for (int r = 4; r <= 7; ++r)
    for (int c = 4; c <= 7; ++c) sum += (cb.wthreats[r][c] - cb.bthreats[r][c]) * kingsCentrality[r][c];
  return sum;
}

bool connectedRooks(const Chessboard& cb, int row, int col, char letter) {
  if (cb.board[row + 1][col] == letter) return true;
  for (int r = row + 2;; ++r) {
    const char c = cb.board[r][col];
    if (c == letter) return true;
    if (c != '.') break;
  }
  if (cb.board[row][col + 1] == letter) return true;
  for (int k = col + 2;; ++k) {
    const char c = cb.board[row][k];
    if (c == letter) return true;
    if (c != '.') return false;
  }
}

bool insidePassedPawnsSquare(const Chessboard& cb, int row, int col) {
  if (cb.board[row][col] == 'p') return 9 - row >= std::abs(cb.bkingcol - col) && cb.bkingrow >= row;
  return row - 2 >= std::abs(cb.wkingcol - col) && cb.wkingrow <= row;
}

int opposition(const Chessboard& cb) {
  const bool facing = (cb.wkingcol == cb.bkingcol && std::abs(cb.wkingrow - cb.bkingrow) == 2) ||
                      (cb.wkingrow == cb.bkingrow && std::abs(cb.wkingcol - cb.bkingcol) == 2);
  if (!facing) return 0;
  return cb.wturn ? 2 : 1;
}

float evaluation(const Chessboard& cb, const EvalWeights& w, PawnStructure& ps, float castle,
                 bool topcaller) {
  const auto& board = cb.board;
  const auto wthreats = cb.wthreats;
  const auto bthreats = cb.bthreats;

  // 1. Pawn summary.
  const GridSquares squares(board);
  const PawnPlacement pawns = pawnPlacement(squares);
  const PawnFiles& pf = ps.update(pawns);

  // 2. Centre control and the castling bonus of the line. The attack-count
  // sum of step 3 is taken in the same pass over the attack maps; it only
  // joins S at step 4.
  const ThreatSums threats = threatSums(cb, w.THREATDIFF);
  float S = bounded(static_cast<float>(threats.centre) / w.CENTRECONTROL);
  if (castle >= -1.0f && castle <= 1.0f) {
    S += w.CASTLE * castle;
  } else if (castle > 0.0f) {
    S += 1.0f;
  } else if (castle < -1.0f) {
    S -= 1.0f;
  }

  // 3. One scan of the pieces, in board order. Only the squares where a term
  // may apply are visited: rooks, knights and bishops, and the pawns on
  // files c..f that have left their first two rows.
  bool wConnected = false, bConnected = false;
  int wBishops = 0, bBishops = 0;
  const char* cells = &board[0][0];
  const int32_t* wcounts = &wthreats[0][0];
  const int32_t* bcounts = &bthreats[0][0];
  // The rook tests need the occupied squares and each side's rooks, taken
  // from the grid when the first rook is tested.
  uint64_t occupied = 0, whiteRooks = 0, blackRooks = 0;
  bool rookSetsTaken = false;
  auto takeRookSets = [&] {
    occupied = ~squares.holding('.');
    whiteRooks = squares.holding('r');
    blackRooks = squares.holding('R');
    rookSetsTaken = true;
  };
  const uint64_t visit =
      squares.minorsAndRooks() | (pawns.white & WHITE_PUSH_SQUARES) | (pawns.black & BLACK_PUSH_SQUARES);
  for (uint64_t left = visit; left != 0; left &= left - 1) {
    const int s = std::countr_zero(left);
    const int g = SQUARE_TABLES.grid[s];  // the square in the flat grid
    switch (PIECE_KINDS[static_cast<unsigned char>(cells[g])]) {
      case PieceKind::WhiteBishop:
        if (cells[g + 11] != '.') S -= w.BAD_BISHOP;
        if (cells[g + 13] != '.') S -= w.BAD_BISHOP;
        S += w.BISHOPSC * SQUARE_TABLES.whiteBishop[s];
        if (wcounts[g] > 0) S += w.GUARDED_PIECE;
        ++wBishops;
        break;
      case PieceKind::BlackBishop:
        if (cells[g - 13] != '.') S += w.BAD_BISHOP;
        if (cells[g - 11] != '.') S += w.BAD_BISHOP;
        S -= w.BISHOPSC * SQUARE_TABLES.blackBishop[s];
        if (bcounts[g] > 0) S -= w.GUARDED_PIECE;
        ++bBishops;
        break;
      case PieceKind::WhiteKnight:
        S += w.KNIGHTSC * SQUARE_TABLES.whiteKnight[s];
        if (wcounts[g] > 0) S += w.GUARDED_PIECE;
        break;
      case PieceKind::BlackKnight:
        S -= w.KNIGHTSC * SQUARE_TABLES.blackKnight[s];
        if (bcounts[g] > 0) S -= w.GUARDED_PIECE;
        break;
      case PieceKind::WhiteRook: {
        const int r = gridRowOf(s), c = gridColOf(s), f = c - 2;
        if (wcounts[g] > 0) S += w.GUARDED_PIECE;
        if (!wConnected && !rookSetsTaken) takeRookSets();
        if (!wConnected && rookConnected(s, whiteRooks, occupied)) {
          S += 2.0f * w.CONNECTED_ROOKS;
          wConnected = true;
        }
        if (wConnected && r == 8 && cb.bkingrow == 9) S += 2.0f * w.RANK7;
        if (pf.wpawnscol[f] == 0) {
          S += w.ROOK_OFILE;
        } else if (pf.wpassedpawns[f] && pf.wpawnsrow[f] > r) {
          S += w.ROOK_BEHIND_PP;
        }
        if (r == 8 && cb.bkingrow == 9) S += w.RANK7;
        break;
      }
      case PieceKind::BlackRook: {
        const int r = gridRowOf(s), c = gridColOf(s), f = c - 2;
        if (bcounts[g] > 0) S -= w.GUARDED_PIECE;
        if (!bConnected && !rookSetsTaken) takeRookSets();
        if (!bConnected && rookConnected(s, blackRooks, occupied)) {
          S -= 2.0f * w.CONNECTED_ROOKS;
          bConnected = true;
        }
        if (bConnected && r == 3 && cb.wkingrow == 2) S -= 2.0f * w.RANK7;
        if (pf.bpawnscol[f] == 0) {
          S -= w.ROOK_OFILE;
        } else if (pf.bpassedpawns[f] && pf.bpawnsrow[f] < r) {
          S -= w.ROOK_BEHIND_PP;
        }
        if (r == 3 && cb.wkingrow == 2) S -= w.RANK7;
        break;
      }
      case PieceKind::WhitePawn:  // row > 3, column 4..7
        S += w.PAWNPUSH * SQUARE_TABLES.whitePush[s];
        break;
      case PieceKind::BlackPawn:  // row < 8, column 4..7
        S -= w.PAWNPUSH * SQUARE_TABLES.blackPush[s];
        break;
      default:
        // Every entry of PIECE_KINDS is one of the eight kinds above.
        __builtin_unreachable();
    }
  }

  // 4. Attack-count difference.
  S += bounded(threats.threats);

  // 5. Phase.
  const float M = cb.whiteMaterial + cb.blackMaterial;
  const bool endgame = M < w.ENDGAME;
  const float F = M < 60.0f ? 1.0f + (60.0f - M) / 60.0f : 1.0f;

  // 6. Bishop pair.
  if (wBishops == 2) S += w.BISHOP_PAIR * F;
  if (bBishops == 2) S -= w.BISHOP_PAIR * F;

  // 7. The engine's side keeping all eight pawns late in the game.
  if (cb.movenr > 20) {
    if (topcaller && pf.wpawnsum == 8) S -= w.ALL_PAWNS;
    if (!topcaller && pf.bpawnsum == 8) S += w.ALL_PAWNS;
  }

  // 8. Pawn files: only the files the summary marks as having a term, in
  // file order, White's terms of a file before Black's.
  for (unsigned files = pf.termFiles; files != 0; files &= files - 1) {
    const int f = std::countr_zero(files);
    const unsigned bit = 1u << f;
    const int col = f + 2;
    // White.
    if (pf.wdoubled & bit) S -= F * w.DOUBLE_PAWN;
    if (pf.wtripled & bit) S -= F * w.TRIPLE_PAWN;
    if (pf.wisolated & bit) S -= F * w.ISOLATED_PAWN;
    if (pf.wbackward & bit) S -= w.BACKWARD_PAWN;
    if (pf.wpassed & bit) {
      const int R = pf.wpawnsrow[f];
      const float a = static_cast<float>(R - 3);
      S += w.PASSED_PAWN * a / 2.0f;
      if (endgame) {
        int x = R + 1;
        while (board[x][col] == '.' && bthreats[x][col] == 0) ++x;
        if (x >= 9) S += w.UG_PASSED_PAWN * F * a / 2.0f;
      }
      if (isBlack(board[R + 1][col])) S -= w.BLOCKED_PASSED_PAWN;
    }
    // Black.
    if (pf.bdoubled & bit) S += F * w.DOUBLE_PAWN;
    if (pf.btripled & bit) S += F * w.TRIPLE_PAWN;
    if (pf.bisolated & bit) S += F * w.ISOLATED_PAWN;
    if (pf.bbackward & bit) S += w.BACKWARD_PAWN;
    if (pf.bpassed & bit) {
      const int R = pf.bpawnsrow[f];
      const float a = static_cast<float>(8 - R);
      S -= w.PASSED_PAWN * a / 2.0f;
      if (endgame) {
        int x = R - 1;
        while (board[x][col] == '.' && wthreats[x][col] == 0) --x;
        if (x <= 2) S -= w.UG_PASSED_PAWN * F * a / 2.0f;
      }
      if (isWhite(board[R - 1][col])) S += w.BLOCKED_PASSED_PAWN;
    }
  }

  // 9. Middle-game king terms.
  if (!endgame) {
    auto hasW = [&](int f) { return pf.wpawnscol[f] > 0 ? 1 : 0; };
    auto hasB = [&](int f) { return pf.bpawnscol[f] > 0 ? 1 : 0; };
    // Pawn storm against a king on the other wing.
    if (std::abs(cb.wkingcol - cb.bkingcol) > 2) {
      const int wFrom = cb.wkingcol > cb.bkingcol ? 0 : 5;
      const int bFrom = cb.wkingcol > cb.bkingcol ? 5 : 0;
      for (int f = wFrom; f < wFrom + 3; ++f)
        if (pf.wpawnscol[f] > 0) S += w.PAWN_STORM * static_cast<float>(pf.wpawnsrow[f] - 3);
      for (int f = bFrom; f < bFrom + 3; ++f)
        if (pf.bpawnscol[f] > 0) S -= w.PAWN_STORM * static_cast<float>(8 - pf.bpawnsrow[f]);
    }
    // White king safety.
    {
      const int kr = cb.wkingrow, kc = cb.wkingcol;
      if (pf.wpawnscol[kc - 2] == 0) S -= w.KING_OFILE;
      const bool mayCastle = cb.wcastleshort || cb.wcastlelong;
      if (kc > 4 && kc < 8) S -= mayCastle ? w.KING_IN_CENTRE_UC : w.KING_IN_CENTRE_CD;
      if (!mayCastle) {
        int shield = 0;
        for (int dc = -1; dc <= 1; ++dc)
          if (board[kr + 1][kc + dc] == 'p') ++shield;
        if (shield < 2) S -= w.KINGS_SHIELD;
        if (kc > 6) {
          S -= w.KING_OFILES * static_cast<float>(2 - hasW(6) - hasW(7)) +
               w.KING_OFILES * static_cast<float>(3 - hasB(5) - hasB(6) - hasB(7));
        }
        if (kc < 5) {
          S -= w.KING_OFILES * static_cast<float>(3 - hasW(0) - hasW(1) - hasW(2)) +
               w.KING_OFILES * static_cast<float>(3 - hasB(0) - hasB(1) - hasB(2));
        }
      }
    }
    // Black king safety.
    {
      const int kr = cb.bkingrow, kc = cb.bkingcol;
      if (pf.bpawnscol[kc - 2] == 0) S += w.KING_OFILE;
      const bool mayCastle = cb.bcastleshort || cb.bcastlelong;
      if (kc > 4 && kc < 8) S += mayCastle ? w.KING_IN_CENTRE_UC : w.KING_IN_CENTRE_CD;
      if (!mayCastle) {
        int shield = 0;
        for (int dc = -1; dc <= 1; ++dc)
          if (board[kr - 1][kc + dc] == 'P') ++shield;
        if (shield < 2) S += w.KINGS_SHIELD;
        if (kc > 6) {
          S += w.KING_OFILES * static_cast<float>(2 - hasB(6) - hasB(7)) +
               w.KING_OFILES * static_cast<float>(3 - hasW(5) - hasW(6) - hasW(7));
        }
        if (kc < 5) {
          S += w.KING_OFILES * static_cast<float>(3 - hasB(0) - hasB(1) - hasB(2)) +
               w.KING_OFILES * static_cast<float>(3 - hasW(0) - hasW(1) - hasW(2));
        }
      }
    }
  }

  // 10. Attacks on the squares next to each king.
  {
    const KingZones zones = kingZoneAttacks(cb);
    S += w.KINGS_MOBILITY * static_cast<float>(-zones.white);
    S += w.KINGS_MOBILITY * static_cast<float>(zones.black);
  }

  // 11. King centralisation once the opponent's pieces are few.
  if (cb.blackMaterial - static_cast<float>(pf.bpawnsum) <= 9.0f)
    S += w.KINGSC * static_cast<float>(kingsCentrality[cb.wkingrow][cb.wkingcol]);
  if (cb.whiteMaterial - static_cast<float>(pf.wpawnsum) <= 9.0f)
    S -= w.KINGSC * static_cast<float>(kingsCentrality[cb.bkingrow][cb.bkingcol]);

  // 12. Pawn race in a pure king-and-pawn ending.
  if (static_cast<float>(pf.wpawnsum) == cb.whiteMaterial &&
      static_cast<float>(pf.bpawnsum) == cb.blackMaterial) {
    int wPassed = 0, bPassed = 0, wFile = 0, bFile = 0;
    for (int f = 0; f < 8; ++f) {
      if (pf.wpassedpawns[f]) { ++wPassed; wFile = f; }
      if (pf.bpassedpawns[f]) { ++bPassed; bFile = f; }
    }
    if (wPassed == 1 && bPassed == 0) {
      const int f = wFile, col = f + 2, row = pf.wpawnsrow[f];
      if (!insidePassedPawnsSquare(cb, row, col)) {
        S += PAWN_RACE;
      } else if (f > 0 && f < 7) {
        if (wthreats[9][col] > 0) {
          S += PAWN_RACE;
        } else if (row < cb.wkingrow && opposition(cb) == 1) {
          S += PAWN_RACE;
        }
      } else if (wthreats[9][col] > 0 && cb.wkingcol != col) {
        S += PAWN_RACE;
      }
    }
    if (bPassed == 1 && wPassed == 0) {
      const int f = bFile, col = f + 2, row = pf.bpawnsrow[f];
      if (!insidePassedPawnsSquare(cb, row, col)) {
        S -= PAWN_RACE;
      } else if (f > 0 && f < 7) {
        if (bthreats[2][col] > 0) {
          S -= PAWN_RACE;
        } else if (cb.bkingrow < row && opposition(cb) == 2) {
          S -= PAWN_RACE;
        }
      } else if (bthreats[2][col] > 0 && cb.bkingcol != col) {
        S -= PAWN_RACE;
      }
    }
  }

  // 13. Material, a quarter of the positional sum, trading down, tempo.
  const float D = cb.whiteMaterial - cb.blackMaterial;
  const float G = F - 1.0f;
  float E = D + S / 4.0f + w.EXCHANGE * D * G * G;
  if (cb.wturn) {
    E += w.TURN;
    return E;
  }
  E -= w.TURN;
  return -E;
}

}  // namespace orv
