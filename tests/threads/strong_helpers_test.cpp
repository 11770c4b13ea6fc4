// The strong search's helper threads spread over two depths as the classic
// ones do. These run in the ThreadSanitizer build too (`make tsan`).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "eval/weights.h"
#include "search/helper_pool.h"
#include "search/orv.h"
#include "search/search_table.h"
#include "search/strong_table.h"

namespace orv {
namespace {

const char* const MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The strong main thread starts at depth 1 and helper i (thread i + 1) at
// depth 1 + i % 2: every second helper a ply deeper. Under a depth limit of
// 1 the first helper therefore searches nothing and the second does; under
// 2 the first searches depth 2. The main thread waits at its first root
// move until the helpers have searched (or, where none should, long enough
// that a wrong start depth would show).
TEST(Threads, StrongHelpersStartAPlyDeeperEverySecondOne) {
  struct Case {
    int threads;
    int depth;
    bool helpersSearch;
  };
  const Case cases[] = {{2, 1, false}, {3, 1, true}, {2, 2, true}};
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, depth " + std::to_string(c.depth));
    Settings s;
    s.useBook = false;
    s.postThinking = false;
    s.hashsize = 100000;
    s.searchKind = SearchKind::Strong;
    Orv e(s);
    e.setPost(false);
    ASSERT_TRUE(e.setThreads(c.threads, b));
    auto helperNodes = [&e] { return e.searchedNodes() - e.nodes - e.qnodes; };
    e.beforeRootMove = [&](int depth, int index) {
      if (depth != 1 || index != 0) return;
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(c.helpersSearch ? 20000 : 500);
      while (helperNodes() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    e.set(b, c.depth);
    e.run();
    ASSERT_TRUE(e.done.load());
    EXPECT_EQ(helperNodes() > 0, c.helpersSearch) << helperNodes();
  }
}

// A helper's worker is made for the search that plays when the threads are
// set; a task of the other search (the choice or the level changed since)
// makes it search as a worker made for that search does: the same nodes
// from the same empty tables. Thread 2 searches depths 2 and 3 with the
// classic search and 1 to 3 with the strong one, to the end on this thread.
TEST(Threads, AHelperTakesATaskOfTheOtherSearch) {
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  Settings s;
  s.useBook = false;
  s.postThinking = false;
  const Settings helperSettings = HelperPool::settingsFor(s);
  const Orv reference(helperSettings);  // its ordering weights
  const EvalWeights weights;
  SearchTable classicTable(1);
  ASSERT_TRUE(classicTable.build(100000, true, 2));
  StrongTable strongTable(1 << 22);
  auto helperNodes = [&](SearchKind madeFor, SearchKind searched) {
    classicTable.clear();
    strongTable.clear();
    const auto worker = Orv::makeHelper(b.movetable, helperSettings, 2, madeFor);
    worker->attach(classicTable);
    HelperTask task;
    task.search = searched;
    task.root = &b;
    task.limits.depth = 3;
    task.limits.weights = &weights;
    task.limits.sort = &reference.sort;
    task.limits.contempt = s.contempt;
    task.limits.contemptBase = s.contempt;
    task.settings = &s;
    task.classicTable = &classicTable;
    task.strongTable = &strongTable;
    worker->prepare(task);
    worker->search();
    return worker->postedNodes();
  };
  for (const SearchKind searched : {SearchKind::Classic, SearchKind::Strong}) {
    const SearchKind other = searched == SearchKind::Strong ? SearchKind::Classic : SearchKind::Strong;
    SCOPED_TRACE(searched == SearchKind::Strong ? "strong task" : "classic task");
    const int64_t own = helperNodes(searched, searched);
    EXPECT_GT(own, 0);
    EXPECT_EQ(helperNodes(other, searched), own);
  }
}

}  // namespace
}  // namespace orv
