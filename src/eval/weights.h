#pragma once
// Evaluation weights and the three centrality tables.
//
// Every weight is a single-precision value in pawn units (before the
// evaluation's final quarter scaling of the positional sum). The first 29
// weights have a slot in the vector accepted by setWeights, in declaration
// order; TURN, ALL_PAWNS and BLOCKED_PASSED_PAWN have none.
//
// The centrality tables are 12 x 12 on the bordered grid, written from
// White's side of the board: a black piece reads them at [11 - row][col].
// They are not left-right symmetric and are used exactly as they stand.
#include <cstdint>

namespace orv {

struct EvalWeights {
  // --- slots 0..28 ---
  float CASTLE = 0.5f;              // multiplier of the line's castling bonus
  float THREATDIFF = 20.0f;         // divisor of the attack-count difference
  float CENTRECONTROL = 32.0f;      // divisor of the centre-control sum
  float EXCHANGE = 0.3f;            // trading down while ahead in material
  float ENDGAME = 30.0f;            // total material below which endgame terms apply
  float GUARDED_PIECE = 0.05f;      // knight, bishop or rook defended by its own side
  float PAWNPUSH = 0.07f;           // per row of advance of a c..f pawn
  float PASSED_PAWN = 1.0f;
  float UG_PASSED_PAWN = 1.0f;      // passed pawn with a free, unattacked path
  float ISOLATED_PAWN = 0.4f;
  float BACKWARD_PAWN = 0.3f;
  float DOUBLE_PAWN = 0.5f;
  float TRIPLE_PAWN = 1.6f;
  float PAWN_STORM = 0.15f;
  float CONNECTED_ROOKS = 0.2f;     // counted twice
  float ROOK_OFILE = 0.2f;
  float ROOK_BEHIND_PP = 0.4f;
  float RANK7 = 0.3f;
  float KNIGHTSC = 0.1f;
  float BISHOPSC = 0.12f;
  float BAD_BISHOP = 0.1f;
  float BISHOP_PAIR = 0.2f;
  float KINGSC = 1.0f;
  float KING_OFILE = 0.1f;
  float KING_IN_CENTRE_UC = 0.3f;   // may still castle
  float KING_IN_CENTRE_CD = 0.6f;   // may no longer castle
  float KINGS_SHIELD = 0.3f;
  float KING_OFILES = 0.6f;
  float KINGS_MOBILITY = 0.55f;
  // --- no slot ---
  float TURN = 0.1f;                // tempo for the side to move
  float ALL_PAWNS = 0.15f;          // engine still has all eight pawns late in the game
  float BLOCKED_PASSED_PAWN = 0.2f;

  static constexpr int SLOTS = 29;

  // Copies w[0..28] into slots 0..28; later elements are ignored. The caller
  // passes at least 29 values.
  void setWeights(const float* w);
};

extern const int32_t kingsCentrality[12][12];
extern const int32_t knightsCentrality[12][12];
extern const int32_t bishopsCentrality[12][12];

}  // namespace orv
