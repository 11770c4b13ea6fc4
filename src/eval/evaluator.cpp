#include "eval/evaluator.h"

#include "eval/classic_evaluator.h"

namespace orv {

std::unique_ptr<Evaluator> makeEvaluator(EvaluatorKind kind, const EvalWeights& weights) {
  switch (kind) {
    case EvaluatorKind::Classic:
      break;
  }
  return std::make_unique<ClassicEvaluator>(weights);
}

}  // namespace orv
