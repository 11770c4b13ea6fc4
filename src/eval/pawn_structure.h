#pragma once
// PawnStructure: per-file summary of both sides' pawns, recomputed from the
// grid at the start of every evaluation.
#include <cstdint>

namespace orv {

class Chessboard;

struct PawnStructure {
  int32_t wpawnscol[8] = {};   // white pawns on the file
  int32_t bpawnscol[8] = {};   // black pawns on the file
  int32_t wpawnsrow[8] = {};   // row of the most advanced white pawn; 0 for none
  int32_t bpawnsrow[8] = {};   // row of the most advanced black pawn; 9 for none
  bool wpassedpawns[8] = {};
  bool bpassedpawns[8] = {};
  int32_t wpawnsum = 0;
  int32_t bpawnsum = 0;

  // Recomputes every field from the grid letters alone.
  //
  // A file is passed for White when it holds white pawns, no black pawn, and
  // the most advanced white pawn stands level with or beyond the most
  // advanced black pawn of each neighbouring file that has one (and the
  // mirror for Black). Only the front pawn of each file is compared.
  void update(const char board[12][12]);
  void update(const Chessboard& cb);
};

}  // namespace orv
