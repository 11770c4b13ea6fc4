#include "eval/pawn_structure.h"

#include <bit>

#include "board/chessboard.h"

namespace orv {

void PawnStructure::update(const Chessboard& cb) { update(cb.board); }

void PawnStructure::update(const char board[12][12]) {
  for (int f = 0; f < 8; ++f) {
    wpawnscol[f] = 0;
    bpawnscol[f] = 0;
    wpawnsrow[f] = 0;
    bpawnsrow[f] = 9;
    wpassedpawns[f] = false;
    bpassedpawns[f] = false;
  }
  wpawnsum = 0;
  bpawnsum = 0;
  // Rows ascend, so the last white pawn met on a file is its most advanced
  // and the first black pawn met is Black's.
  for (int row = 2; row <= 9; ++row) {
    const uint64_t squares = gridRow(board[row]);
    for (uint64_t m = bytesEqual(squares, 'p'); m != 0; m &= m - 1) {
      const int f = std::countr_zero(m) >> 3;
      wpawnsrow[f] = row;
      ++wpawnscol[f];
      ++wpawnsum;
    }
    for (uint64_t m = bytesEqual(squares, 'P'); m != 0; m &= m - 1) {
      const int f = std::countr_zero(m) >> 3;
      if (row < bpawnsrow[f]) bpawnsrow[f] = row;
      ++bpawnscol[f];
      ++bpawnsum;
    }
  }
  for (int f = 0; f < 8; ++f) {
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

}  // namespace orv
