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

// Every weight, once: W(name, default, divisor). The name is the member's
// and the weight file's; `divisor` marks a weight the evaluation divides by,
// which must stay above zero. EvalWeights, setWeights and the weight file's
// table (WEIGHT_FIELDS) are all written from these two lists.
//
// The weights with a slot in the vector accepted by setWeights, in slot order:
#define ORV_SLOT_WEIGHTS(W) \
  W(CASTLE, 0.5f, false)                    /* multiplier of the line's castling bonus */         \
  W(THREATDIFF, 20.0f, true)                /* divisor of the attack-count difference */          \
  W(CENTRECONTROL, 32.0f, true)             /* divisor of the centre-control sum */               \
  W(EXCHANGE, 0.3f, false)                  /* trading down while ahead in material */            \
  W(ENDGAME, 30.0f, false)                  /* total material below which endgame terms apply */  \
  W(GUARDED_PIECE, 0.05f, false)            /* knight, bishop or rook defended by its own side */ \
  W(PAWNPUSH, 0.07f, false)                 /* per row of advance of a c..f pawn */               \
  W(PASSED_PAWN, 1.0f, false)                                                                     \
  W(UG_PASSED_PAWN, 1.0f, false)            /* passed pawn with a free, unattacked path */        \
  W(ISOLATED_PAWN, 0.4f, false)                                                                   \
  W(BACKWARD_PAWN, 0.3f, false)                                                                   \
  W(DOUBLE_PAWN, 0.5f, false)                                                                     \
  W(TRIPLE_PAWN, 1.6f, false)                                                                     \
  W(PAWN_STORM, 0.15f, false)                                                                     \
  W(CONNECTED_ROOKS, 0.2f, false)           /* counted twice */                                   \
  W(ROOK_OFILE, 0.2f, false)                                                                      \
  W(ROOK_BEHIND_PP, 0.4f, false)                                                                  \
  W(RANK7, 0.3f, false)                                                                           \
  W(KNIGHTSC, 0.1f, false)                                                                        \
  W(BISHOPSC, 0.12f, false)                                                                       \
  W(BAD_BISHOP, 0.1f, false)                                                                      \
  W(BISHOP_PAIR, 0.2f, false)                                                                     \
  W(KINGSC, 1.0f, false)                                                                          \
  W(KING_OFILE, 0.1f, false)                                                                      \
  W(KING_IN_CENTRE_UC, 0.3f, false)         /* may still castle */                                \
  W(KING_IN_CENTRE_CD, 0.6f, false)         /* may no longer castle */                            \
  W(KINGS_SHIELD, 0.3f, false)                                                                    \
  W(KING_OFILES, 0.6f, false)                                                                     \
  W(KINGS_MOBILITY, 0.55f, false)                                                                 \
  /* end of the slot weights */

// The weights without a slot:
#define ORV_UNSLOTTED_WEIGHTS(W) \
  W(TURN, 0.1f, false)                      /* tempo for the side to move */                        \
  W(ALL_PAWNS, 0.15f, false)                /* engine still has all eight pawns late in the game */ \
  W(BLOCKED_PASSED_PAWN, 0.2f, false)                                                               \
  /* end of the weights */

struct EvalWeights {
#define ORV_WEIGHT_MEMBER(name, value, divisor) float name = value;
  ORV_SLOT_WEIGHTS(ORV_WEIGHT_MEMBER)
  ORV_UNSLOTTED_WEIGHTS(ORV_WEIGHT_MEMBER)
#undef ORV_WEIGHT_MEMBER

#define ORV_COUNT_WEIGHT(name, value, divisor) +1
  static constexpr int SLOTS = 0 ORV_SLOT_WEIGHTS(ORV_COUNT_WEIGHT);
  static constexpr int COUNT = SLOTS ORV_UNSLOTTED_WEIGHTS(ORV_COUNT_WEIGHT);
#undef ORV_COUNT_WEIGHT

  // Copies w[0..SLOTS-1] into the slot weights; later elements are ignored.
  // The caller passes at least SLOTS values.
  void setWeights(const float* w);
};

extern const int32_t kingsCentrality[12][12];
extern const int32_t knightsCentrality[12][12];
extern const int32_t bishopsCentrality[12][12];

}  // namespace orv
