#include "search/strong_helper.h"

namespace orv {

StrongHelper::StrongHelper(Chessboard& board, int number)
    : state(board), strong(state.context()), threadNumber(number) {}

void StrongHelper::prepare(const HelperTask& task) {
  limits = task.limits;
  table = task.strongTable;
  state.stop.store(false);
  state.publishedNodes.store(0, std::memory_order_relaxed);
}

void StrongHelper::search() {
  try {
    strong.runHelper(limits, table, threadNumber);
  } catch (...) {
  }
}

}  // namespace orv
