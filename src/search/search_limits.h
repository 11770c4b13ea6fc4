#pragma once
// SearchLimits: what may end one search, what it searches and what it
// plays with, copied once at its start (the main thread's, and every
// helper's from it).
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "board/move.h"
#include "eval/evaluator.h"

namespace orv {

struct EvalWeights;

// What one search may do, copied once at its start.
struct SearchLimits {
  // The depth asked for; none: the search goes on until its time, its nodes
  // or a stop.
  std::optional<int32_t> depth;
  // Nodes (every thread's, alpha-beta and quiescence) at which the search
  // ends; 0: no limit.
  int64_t nodes = 0;
  // A fixed budget in ms instead of the clock's; 0: none.
  int32_t moveTimeMs = 0;
  // The only root moves searched; empty: every legal move.
  std::span<Move* const> rootMoves;
  // Root lines ranked per iteration (1: the single-line search).
  int32_t lines = 1;
  // The iterations that always run to the end (only the node limit cuts
  // them): the main thread's, which give the move. A helper's are cut at
  // the first stop (0). The classic search keeps depth 2 whole, the strong
  // search its first iteration.
  int32_t keptDepth = 0;

  // --- what it plays with: the engine's, for this search (they outlive it) ---
  // The evaluation weights in play, and the evaluation the strong search
  // plays with (the settings' strongEval; the classic one reads the weights).
  const EvalWeights* weights = nullptr;
  EvaluatorKind evaluation = EvaluatorKind::Strong;
  // The classic search's move-ordering weights.
  const std::array<float, 16>* sort = nullptr;
  // A draw's score against the engine: the classic search's contempt for
  // this move, and the settings' value (the strong search's).
  float contempt = 0.0f;
  float contemptBase = 0.0f;
};

}  // namespace orv
