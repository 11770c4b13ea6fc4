#include "eval/pawn_structure.h"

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
  for (int row = 2; row <= 9; ++row) {
    for (int col = 2; col <= 9; ++col) {
      const char c = board[row][col];
      const int f = col - 2;
      if (c == 'p') {
        if (row > wpawnsrow[f]) wpawnsrow[f] = row;
        ++wpawnscol[f];
        ++wpawnsum;
      } else if (c == 'P') {
        if (row < bpawnsrow[f]) bpawnsrow[f] = row;
        ++bpawnscol[f];
        ++bpawnsum;
      }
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
