#pragma once
// Evaluation weights with every slot 0 and the two divisors huge, so that
// only material, the trade-down term, the tempo and the weights without a
// slot remain: a test then sees the one term it sets up.
#include <array>

#include "eval/weights.h"

namespace orv {

inline EvalWeights silentWeights() {
  std::array<float, EvalWeights::SLOTS> w{};
  w[1] = 1e30f;  // THREATDIFF
  w[2] = 1e30f;  // CENTRECONTROL
  EvalWeights weights;
  weights.setWeights(w.data());
  return weights;
}

}  // namespace orv
