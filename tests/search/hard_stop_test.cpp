// The hard stop: a stop request, or a budget spent in the middle of an
// iteration, ends the search within a bounded number of nodes, and what the
// search reports afterwards comes from root moves it finished.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::BoardSnapshot;
using testing::CapturedOutput;
using testing::isLegalHere;
using testing::quietEngine;

// 48 root moves and long iterations from depth 6 on.
constexpr const char* kMiddlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

int64_t searched(const Orv& e) { return e.nodes + e.qnodes; }

TEST(HardStop, StopFromAnotherThreadEndsADeepSearchAtOnce) {
  auto e = quietEngine();
  e->setPost(true);
  Chessboard& b = boardAt(kMiddlegame);
  const BoardSnapshot before(b);
  CapturedOutput out;
  std::atomic<int> completed{0};
  std::vector<Move*> iterationMoves;  // written by the search thread only
  e->afterIteration = [&](int depth) {
    iterationMoves.push_back(e->bestSoFar);
    completed.store(depth);
  };
  e->set(b, 20);
  std::thread engine([&] { e->run(); });
  // Into depth 7, which takes a second or more: the old search ran it to
  // the end before it looked at the request.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (completed.load() < 6 && !e->done.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(e->done.load()) << "the search ended before the stop request";
  const auto requested = std::chrono::steady_clock::now();
  e->stop.store(true);
  while (!e->done.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const auto answered = std::chrono::steady_clock::now();
  engine.join();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(answered - requested).count();
  // Typically a few ms; the margin is for a loaded machine.
  EXPECT_LT(ms, 200) << "the stop request took " << ms << " ms";
  EXPECT_LE(completed.load(), 7);
  before.expectSame(b);
  ASSERT_NE(e->bestSoFar, nullptr);
  EXPECT_TRUE(isLegalHere(b, e->bestSoFar));
  EXPECT_EQ(e->bestSoFar, iterationMoves.back());  // the move of the last iteration reported
  EXPECT_EQ(e->thinkingLine, out.lines().back());
}

TEST(HardStop, WhatACutIterationKeeps) {
  // A stop request made before root move `index` of depth 5. Before the
  // first root move has finished nothing of depth 5 may show: the move, the
  // score and the last line stay those of depth 4. Once root moves have
  // finished, depth 5 reports the best of them, as the root time check does.
  struct Case {
    int index;
    bool depthFiveReported;
  };
  for (const Case c : {Case{0, false}, Case{3, true}}) {
    SCOPED_TRACE(c.index);
    auto e = quietEngine();
    e->setPost(true);
    Chessboard& b = boardAt(kMiddlegame);
    const BoardSnapshot before(b);
    CapturedOutput out;
    std::vector<int> depths;
    float depthFourScore = 0.0f;
    Move* depthFourMove = nullptr;
    std::string depthFourLine;
    Move* bestBeforeStop = nullptr;
    int64_t nodesAtStop = 0;
    e->afterIteration = [&](int depth) {
      depths.push_back(depth);
      if (depth == 4) {
        depthFourScore = e->poseval;
        depthFourMove = e->bestSoFar;
        depthFourLine = e->thinkingLine;
      }
    };
    e->beforeRootMove = [&](int depth, int index) {
      if (depth == 5 && index == c.index) {
        bestBeforeStop = e->computers_move;
        nodesAtStop = searched(*e);
        e->stop.store(true);
      }
    };
    e->set(b, 20);
    e->run();
    ASSERT_TRUE(e->done.load());
    before.expectSame(b);
    EXPECT_LE(searched(*e) - nodesAtStop, Orv::STOP_POLL_NODES);
    const std::vector<std::string> lines = out.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(e->thinkingLine, lines.back());
    if (c.depthFiveReported) {
      EXPECT_EQ(depths, (std::vector<int>{2, 3, 4, 5}));
      EXPECT_EQ(e->bestSoFar, bestBeforeStop);
      EXPECT_EQ(lines.back().rfind("5 ", 0), 0u) << lines.back();
      // The root's record holds the kept move, so the line starts with it.
      EXPECT_EQ(e->bestline()[0], e->bestSoFar);
    } else {
      EXPECT_EQ(depths, (std::vector<int>{2, 3, 4}));
      EXPECT_EQ(e->bestSoFar, depthFourMove);
      EXPECT_EQ(e->poseval, depthFourScore);
      EXPECT_EQ(e->thinkingLine, depthFourLine);
    }
    EXPECT_TRUE(isLegalHere(b, e->bestSoFar));

    // The next search starts clean.
    depths.clear();
    e->beforeRootMove = nullptr;
    testing::search(*e, b, 4);
    EXPECT_EQ(depths, (std::vector<int>{2, 3, 4}));
  }
}

TEST(HardStop, SpentBudgetCutsARootMoveShort) {
  // The budget runs out while the second root move of depth 6 is searched
  // (made certain here by lowering it before that move). The root time
  // check alone would finish that move first; the search now ends within
  // the poll interval and keeps the first move, the only one finished.
  auto e = quietEngine();
  Chessboard& b = boardAt(kMiddlegame);
  const BoardSnapshot before(b);
  Move* firstRootMove = nullptr;
  int64_t nodesAtExpiry = 0;
  std::vector<int> depths;
  e->afterIteration = [&](int depth) { depths.push_back(depth); };
  e->beforeRootMove = [&](int depth, int index) {
    if (depth == 6 && index == 1) {
      firstRootMove = e->computers_move;
      nodesAtExpiry = searched(*e);
      e->maximumTime = -1;
    }
  };
  e->set(b, 20);
  e->run();
  before.expectSame(b);
  EXPECT_EQ(depths, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_TRUE(e->stop.load());
  EXPECT_LE(searched(*e) - nodesAtExpiry, Orv::STOP_POLL_NODES);
  ASSERT_NE(firstRootMove, nullptr);
  EXPECT_EQ(e->bestSoFar, firstRootMove);
}

TEST(HardStop, DepthTwoIsNeverCut) {
  // A request that is already there when the search starts (the front end
  // without a clock sends it at once) still gets a complete depth 2.
  auto e = quietEngine();
  Chessboard& b = boardAt(kMiddlegame);
  std::vector<int> depths;
  e->afterIteration = [&](int depth) { depths.push_back(depth); };
  e->set(b, 20);
  e->stop.store(true);
  e->run();
  EXPECT_EQ(depths, (std::vector<int>{2}));
  EXPECT_TRUE(isLegalHere(b, e->bestSoFar));
}

}  // namespace
}  // namespace orv
