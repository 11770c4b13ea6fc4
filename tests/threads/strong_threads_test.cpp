// The strong search with helper threads: the helpers search with it over
// its table, count their nodes and stop with the main thread. These run in
// the ThreadSanitizer build too (`make tsan`), where any race is a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "board/chessboard.h"
#include "search/orv.h"

namespace orv {
namespace {

const char* const MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

Settings strong() {
  Settings s;
  s.useBook = false;
  s.postThinking = false;
  s.hashsize = 100000;
  s.searchKind = SearchKind::Strong;
  return s;
}

bool isLegal(Chessboard& b, const Move* m) {
  for (Move* l : b.legalMoves())
    if (l == m) return true;
  return false;
}

TEST(Threads, StrongSearchHelpersSearchAndStop) {
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  Orv e(strong());
  e.setPost(false);
  ASSERT_TRUE(e.setThreads(2, b));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    e.set(b, Orv::MAX_DEPTH);
    std::thread search([&e] { e.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 100 * round));
    const auto asked = std::chrono::steady_clock::now();
    e.stop.store(true);
    search.join();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(ms, 2000) << "the stop ends every thread";
    EXPECT_TRUE(e.done.load());
    EXPECT_TRUE(isLegal(b, e.bestSoFar));
    EXPECT_GT(e.searchedNodes(), e.nodes + e.qnodes) << "the helper's nodes count";
    if (round == 1) {
      ASSERT_TRUE(e.setThreads(3, b));
    }
  }
  // A depth search with helpers ends by itself with a legal move, and the
  // board is the root position again.
  const int64_t key = b.getHashKey();
  e.set(b, 8);
  e.run();
  EXPECT_TRUE(e.done.load());
  EXPECT_TRUE(isLegal(b, e.bestSoFar));
  EXPECT_EQ(b.getHashKey(), key);
}

}  // namespace
}  // namespace orv
