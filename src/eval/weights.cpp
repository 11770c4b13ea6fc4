#include "eval/weights.h"

namespace orv {

void EvalWeights::setWeights(const float* w) {
  float* slots[SLOTS] = {
      &CASTLE, &THREATDIFF, &CENTRECONTROL, &EXCHANGE, &ENDGAME, &GUARDED_PIECE, &PAWNPUSH,
      &PASSED_PAWN, &UG_PASSED_PAWN, &ISOLATED_PAWN, &BACKWARD_PAWN, &DOUBLE_PAWN, &TRIPLE_PAWN,
      &PAWN_STORM, &CONNECTED_ROOKS, &ROOK_OFILE, &ROOK_BEHIND_PP, &RANK7, &KNIGHTSC, &BISHOPSC,
      &BAD_BISHOP, &BISHOP_PAIR, &KINGSC, &KING_OFILE, &KING_IN_CENTRE_UC, &KING_IN_CENTRE_CD,
      &KINGS_SHIELD, &KING_OFILES, &KINGS_MOBILITY};
  for (int i = 0; i < SLOTS; ++i) *slots[i] = w[i];
}

// Rows 0, 1, 10, 11 and columns 0, 1, 10, 11 are the frame (0). Row 2 is
// rank 1, column 2 file a.
const int32_t kingsCentrality[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, -1, -1, 0, 0, 0, 0, -1, -1, 0, 0},
    {0, 0, -1, 1, 1, 1, 1, 1, 1, -1, 0, 0},
    {0, 0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 0},
    {0, 0, 0, 2, 3, 4, 4, 3, 2, 0, 0, 0},
    {0, 0, 0, 2, 3, 4, 4, 3, 2, 0, 0, 0},
    {0, 0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 0},
    {0, 0, -1, 1, 1, 1, 1, 1, 1, -1, 0, 0},
    {0, 0, -1, -1, 0, 0, 0, 0, -1, -1, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const int32_t knightsCentrality[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, -5, -4, -3, -3, -3, -3, -4, -5, 0, 0},
    {0, 0, -4, -2, 0, 0, 0, 0, -2, -4, 0, 0},
    {0, 0, -4, -1, 2, 2, 2, 2, 1, -4, 0, 0},
    {0, 0, -3, 2, 3, 4, 4, 4, 2, -2, 0, 0},
    {0, 0, -3, 2, 3, 4, 4, 3, 2, 0, 0, 0},
    {0, 0, -3, 1, 2, 3, 3, 2, 1, 0, 0, 0},
    {0, 0, -4, 1, 1, 1, 1, 1, 1, -1, 0, 0},
    {0, 0, -5, -1, 0, 0, 0, 0, -1, -1, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const int32_t bishopsCentrality[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 1, -1, -3, -2, -2, -3, -1, 1, 0, 0},
    {0, 0, -1, 4, 1, 1, 1, 1, 4, -1, 0, 0},
    {0, 0, -2, 1, 1, 1, 1, 2, 1, -2, 0, 0},
    {0, 0, -1, 1, 2, 2, 2, 1, 1, 1, 0, 0},
    {0, 0, -2, 2, 2, 2, 2, 2, 2, -2, 0, 0},
    {0, 0, -2, 1, 2, 1, 1, 2, 0, -2, 0, 0},
    {0, 0, -1, 1, 0, 0, 0, 0, 2, -1, 0, 0},
    {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

}  // namespace orv
