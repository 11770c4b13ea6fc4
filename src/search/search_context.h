#pragma once
// SearchLimits and SearchContext: what a search of one thread is given
// besides its own tables. The engine object owns everything named here and
// hands a search its context; the search works on the context alone and
// never sees the engine object.
//
//   limits     one copy per search of what may end it and what it searches
//   position   the thread's board and the evaluation's inputs
//   counters   this thread's nodes, and the helpers' posted ones
//   signals    the stop request and the stopwatch
//   reports    the listener or the printed thinking line, and test hooks
//   outcome    the move handed to the front end, its score and line
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "board/chessboard.h"
#include "eval/weights.h"
#include "search/helper_pool.h"
#include "search/search_limits.h"
#include "search/search_report.h"
#include "search/time_manager.h"
#include "search/timer.h"

namespace orv {

struct SearchContext {
  // Nodes between two looks at `stop`, the budget and the node limit.
  static constexpr int32_t POLL_NODES = 1024;

  SearchLimits limits;

  // --- position and evaluation (this thread's) ---
  Chessboard*& cb;
  // The weights the search's own evaluator reads (the engine's, as they
  // stand at each search: tuned ones are put in place there).
  const EvalWeights& weights;
  // The evaluation the strong search plays with (the settings' strongEval).
  const EvaluatorKind& strongEval;
  const float& contemptBase;

  // --- counters ---
  int64_t& nodes;
  int64_t& qnodes;
  int32_t& deepestPly;
  // This thread's count, posted at every poll (the main thread adds up the helpers').
  std::atomic<int64_t>& publishedNodes;
  const HelperPool& helpers;  // the main thread's (empty in a helper)
  [[nodiscard]] int64_t searchedNodes() const { return nodes + qnodes + helpers.nodes(); }
  // Nodes until the next poll: fewer when the node limit is that close (a
  // helper has none: the main thread keeps the limit).
  [[nodiscard]] int32_t nextPoll() const {
    if (limits.nodes <= 0) return POLL_NODES;
    const int64_t left = limits.nodes - searchedNodes();
    return left <= 1 ? 1 : (left < POLL_NODES ? static_cast<int32_t>(left) : POLL_NODES);
  }

  // --- signals and the clock ---
  std::atomic<bool>& stop;
  Timer& timer;
  const ClockState& clock;
  const bool& timedGame;
  int32_t& maximumTime;  // the budget in force, in ms

  // --- reports ---
  SearchListener*& listener;  // null: the thinking lines are printed
  const bool& postThinking;
  const std::function<void(int)>& afterIteration;
  const std::function<void(int depth, int index)>& beforeRootMove;

  // --- outcome ---
  Move*& bestSoFar;
  Move*& computers_move;
  float& poseval;  // the last iteration's score, White's side
  std::string& thinkingLine;
};

}  // namespace orv
