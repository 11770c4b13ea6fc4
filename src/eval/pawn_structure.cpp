#include "eval/pawn_structure.h"

#include <bit>

#include "board/chessboard.h"

namespace orv {

namespace {

// No board has a white and a black pawn on the same square, so a tag with
// every bit set in both words marks an empty table entry.
constexpr PawnPlacement NO_PAWNS_SEEN{~0ULL, ~0ULL};

// The square set turned file-major: square (row 2 + k, column 2 + f) moves
// from bit 8k + f to bit 8f + k, so byte f holds file f with bit k for row
// 2 + k (a flip about the a1-h8 diagonal).
uint64_t fileMajor(uint64_t x) {
  uint64_t t = 0x0f0f0f0f00000000ULL & (x ^ (x << 28));
  x ^= t ^ (t >> 28);
  t = 0x3333000033330000ULL & (x ^ (x << 14));
  x ^= t ^ (t >> 14);
  t = 0x5500550055005500ULL & (x ^ (x << 7));
  x ^= t ^ (t >> 7);
  return x;
}

// The bit count of each byte of x, in that byte.
uint64_t byteCounts(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  return (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
}

}  // namespace

void PawnFiles::compute(const PawnPlacement& pawns) {
  const uint64_t whiteFiles = fileMajor(pawns.white), blackFiles = fileMajor(pawns.black);
  const uint64_t whiteCounts = byteCounts(whiteFiles), blackCounts = byteCounts(blackFiles);
  for (int f = 0; f < 8; ++f) {
    const unsigned white = static_cast<unsigned>(whiteFiles >> (8 * f)) & 0xffu;
    const unsigned black = static_cast<unsigned>(blackFiles >> (8 * f)) & 0xffu;
    wpawnscol[f] = static_cast<int32_t>(whiteCounts >> (8 * f)) & 0xff;
    bpawnscol[f] = static_cast<int32_t>(blackCounts >> (8 * f)) & 0xff;
    // Bit k is row 2 + k: White's front pawn is the highest bit, Black's the lowest.
    wpawnsrow[f] = white != 0 ? 1 + std::bit_width(white) : 0;
    bpawnsrow[f] = black != 0 ? 2 + std::countr_zero(black) : 9;
  }
  wpawnsum = static_cast<int32_t>((whiteCounts * 0x0101010101010101ULL) >> 56);
  bpawnsum = static_cast<int32_t>((blackCounts * 0x0101010101010101ULL) >> 56);
  wdoubled = wtripled = wisolated = wbackward = wpassed = 0;
  bdoubled = btripled = bisolated = bbackward = bpassed = 0;
  for (int f = 0; f < 8; ++f) {
    const auto bit = static_cast<uint8_t>(1u << f);
    wpassedpawns[f] = false;
    bpassedpawns[f] = false;
    if (wpawnscol[f] > 0 && bpawnscol[f] == 0) {
      bool passed = true;
      for (int g = f - 1; g <= f + 1; g += 2) {
        if (g < 0 || g > 7) continue;
        if (bpawnscol[g] != 0 && wpawnsrow[f] < bpawnsrow[g]) passed = false;
      }
      wpassedpawns[f] = passed;
    }
    if (bpawnscol[f] > 0 && wpawnscol[f] == 0) {
      bool passed = true;
      for (int g = f - 1; g <= f + 1; g += 2) {
        if (g < 0 || g > 7) continue;
        if (wpawnscol[g] != 0 && wpawnsrow[g] < bpawnsrow[f]) passed = false;
      }
      bpassedpawns[f] = passed;
    }
    if (wpassedpawns[f]) wpassed |= bit;
    if (bpassedpawns[f]) bpassed |= bit;
    if (wpawnscol[f] == 2) wdoubled |= bit;
    if (wpawnscol[f] > 2) wtripled |= bit;
    if (bpawnscol[f] == 2) bdoubled |= bit;
    if (bpawnscol[f] > 2) btripled |= bit;
    if (f > 0 && f < 7 && wpawnscol[f] > 0) {
      const int L = wpawnscol[f - 1], R = wpawnscol[f + 1];
      if (L == 0 && R == 0) wisolated |= bit;
      if ((L == 0 && R == 1 && wpawnsrow[f] < wpawnsrow[f + 1]) ||
          (R == 0 && L == 1 && wpawnsrow[f] < wpawnsrow[f - 1]))
        wbackward |= bit;
    }
    if (f > 0 && f < 7 && bpawnscol[f] > 0) {
      const int L = bpawnscol[f - 1], R = bpawnscol[f + 1];
      if (L == 0 && R == 0) bisolated |= bit;
      if ((L == 0 && R == 1 && bpawnsrow[f + 1] < bpawnsrow[f]) ||
          (R == 0 && L == 1 && bpawnsrow[f - 1] < bpawnsrow[f]))
        bbackward |= bit;
    }
  }
  termFiles = wdoubled | wtripled | wisolated | wbackward | wpassed | bdoubled | btripled | bisolated | bbackward |
              bpassed;
}

PawnStructure::PawnStructure() {
  for (Entry& e : table_) e.pawns = NO_PAWNS_SEEN;
}

void PawnStructure::update(const Chessboard& cb) { update(cb.board); }

void PawnStructure::update(const char board[12][12]) {
  (void)update(pawnPlacement(board));
}

}  // namespace orv
