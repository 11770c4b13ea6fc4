#pragma once
// SearchLimits and SearchContext: what a search of one thread is given
// besides its own tables. The engine object owns everything named here and
// hands a search its context; the search works on the context alone and
// never sees the engine object. A helper thread has no engine object: its
// worker owns what its context names (HelperContextState).
//
//   limits     one copy per search of what may end it, what it searches and
//              what it plays with (weights, contempt)
//   position   the thread's board
//   counters   this thread's nodes, and the helpers' posted ones
//   signals    the stop request and the stopwatch
//   reports    the listener or the printed thinking line, and test hooks
//   outcome    the move handed to the front end, its score and line
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "board/chessboard.h"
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

  // --- position (this thread's) ---
  Chessboard*& cb;

  // --- counters ---
  int64_t& nodes;
  int64_t& qnodes;
  // This thread's count, posted at every poll (the main thread adds up the helpers').
  std::atomic<int64_t>& publishedNodes;
  const HelperPool& helpers;  // the main thread's (empty in a helper)
  [[nodiscard]] int64_t searchedNodes() const { return nodes + qnodes + helpers.nodes(); }
  // Nodes until the next poll: fewer when the node limit `nodeLimit` (0:
  // none; a helper has none, the main thread keeps it) is that close.
  [[nodiscard]] int32_t nextPoll(int64_t nodeLimit) const {
    if (nodeLimit <= 0) return POLL_NODES;
    const int64_t left = nodeLimit - searchedNodes();
    return left <= 1 ? 1 : (left < POLL_NODES ? static_cast<int32_t>(left) : POLL_NODES);
  }
  [[nodiscard]] int32_t nextPoll() const { return nextPoll(limits.nodes); }
  // The poll both searches make every POLL_NODES nodes: posts this thread's
  // count, sets `countdown` to the nodes until the next one, and says
  // whether the running iteration must unwind now. The node limit ends any
  // iteration; a stop request or a spent budget (`overBudget()`, asked only
  // then) ends it only once it is `cuttable` (past the iterations the
  // search keeps whole).
  template <typename OverBudget>
  [[nodiscard]] bool pollStop(int64_t nodeLimit, int32_t& countdown, bool cuttable, OverBudget&& overBudget) const {
    countdown = nextPoll(nodeLimit);
    publishedNodes.store(nodes + qnodes, std::memory_order_relaxed);
    if (nodeLimit > 0 && searchedNodes() >= nodeLimit) return true;
    return cuttable && (stop.load() || overBudget());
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

// What the context of a helper thread's search names: its board, counters
// and stop request, and a clock, reports and outcome that stay at their
// defaults (no clock, nothing reported, no move given: the main thread
// keeps the time, reports and chooses the move).
struct HelperContextState {
  explicit HelperContextState(Chessboard& board) : cb(&board) {}

  Chessboard* cb;
  int64_t nodes = 0;
  int64_t qnodes = 0;
  std::atomic<int64_t> publishedNodes{0};
  HelperPool helpers;  // none: only the main thread has helpers
  std::atomic<bool> stop{false};
  Timer timer;
  ClockState clock;
  bool timedGame = false;
  int32_t maximumTime = std::numeric_limits<int32_t>::max();
  SearchListener* listener = nullptr;
  bool postThinking = false;
  std::function<void(int)> afterIteration;
  std::function<void(int depth, int index)> beforeRootMove;
  Move* bestSoFar = nullptr;
  Move* computers_move = nullptr;
  float poseval = 0.0f;
  std::string thinkingLine;

  [[nodiscard]] SearchContext context() {
    return SearchContext{SearchLimits{},
                         cb,
                         nodes, qnodes, publishedNodes, helpers,
                         stop, timer, clock, timedGame, maximumTime,
                         listener, postThinking, afterIteration, beforeRootMove,
                         bestSoFar, computers_move, poseval, thinkingLine};
  }
};

}  // namespace orv
