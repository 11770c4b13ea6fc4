#include "eval/evaluator.h"

#include <cmath>

#include "eval/classic_evaluator.h"
#include "eval/strong_eval.h"

namespace orv {

int Evaluator::evaluateCentipawns(const Chessboard& b) {
  return static_cast<int>(std::lround(evaluate(b) * 100.0f));
}

std::unique_ptr<Evaluator> makeEvaluator(EvaluatorKind kind, const EvalWeights& weights) {
  switch (kind) {
    case EvaluatorKind::Classic:
      break;
    case EvaluatorKind::Strong:
      return std::make_unique<StrongEvaluator>(playingStrongWeights());
  }
  return std::make_unique<ClassicEvaluator>(weights);
}

}  // namespace orv
