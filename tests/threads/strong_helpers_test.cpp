// The strong search's helper threads spread over two depths as the classic
// ones do. These run in the ThreadSanitizer build too (`make tsan`).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "search/orv.h"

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

}  // namespace
}  // namespace orv
