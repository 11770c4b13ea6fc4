#include "eval/pawn_structure.h"

#include <bit>

#include "board/chessboard.h"

namespace orv {

namespace {

// No board has a white and a black pawn on the same square, so a tag with
// every bit set in both words marks an empty table entry.
constexpr PawnPlacement NO_PAWNS_SEEN{~0ULL, ~0ULL};

int pawnCount(uint64_t x) {
  // Bit count of a word whose bytes hold at most eight bits each.
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

}  // namespace

void PawnFiles::compute(const PawnPlacement& pawns) {
  for (int f = 0; f < 8; ++f) {
    const unsigned white = static_cast<unsigned>(pawns.white >> (8 * f)) & 0xffu;
    const unsigned black = static_cast<unsigned>(pawns.black >> (8 * f)) & 0xffu;
    wpawnscol[f] = pawnCount(white);
    bpawnscol[f] = pawnCount(black);
    // Bit k is row 2 + k: White's front pawn is the highest bit, Black's the lowest.
    wpawnsrow[f] = white != 0 ? 1 + std::bit_width(white) : 0;
    bpawnsrow[f] = black != 0 ? 2 + std::countr_zero(black) : 9;
  }
  wpawnsum = pawnCount(pawns.white);
  bpawnsum = pawnCount(pawns.black);
  for (int f = 0; f < 8; ++f) {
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
  }
}

PawnStructure::PawnStructure() {
  for (Entry& e : table_) e.pawns = NO_PAWNS_SEEN;
}

void PawnStructure::update(const Chessboard& cb) { update(cb.board); }

void PawnStructure::update(const char board[12][12]) {
  const PawnPlacement pawns = pawnPlacement(board);
  Entry& e = table_[slotOf(pawns)];
  if (!(e.pawns == pawns)) {
    e.pawns = pawns;
    e.files.compute(pawns);
  }
  static_cast<PawnFiles&>(*this) = e.files;
}

}  // namespace orv
