#pragma once
// StrongHelper: the strong search on a helper thread, without an engine
// object around it: the search's per-thread state (its ply stack, ordering
// statistics and evaluator) and what its context names, over the board of
// the helper's worker. Each search it takes the task's limits (with the
// weights and contempt in force) and searches in the main thread's table
// until the main thread stops it.
#include <cstdint>

#include "search/helper_pool.h"
#include "search/search_context.h"
#include "search/strong_search.h"

namespace orv {

class Chessboard;
class StrongTable;

class StrongHelper final : public HelperPool::Worker {
 public:
  // Thread `threadNumber` (from 1), searching on `board` (which must outlive
  // it; the task's root position is copied there before prepare).
  StrongHelper(Chessboard& board, int threadNumber);

  void prepare(const HelperTask& task) override;
  void search() override;
  void requestStop() override { state.stop.store(true); }
  [[nodiscard]] int64_t postedNodes() const override {
    return state.publishedNodes.load(std::memory_order_relaxed);
  }
  // The strong search's table comes with each task: nothing to do here.
  void attach(const SearchTable&) override {}

 private:
  HelperContextState state;
  StrongSearch strong;
  SearchLimits limits;
  StrongTable* table = nullptr;
  int threadNumber;
};

}  // namespace orv
