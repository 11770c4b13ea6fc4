// Search behaviour through its entry points: a search deep enough for null
// moves pinned by its node count, the rule that starts no iteration once the
// budget is spent (from depth 4 on), and the table move's place in the
// ordering when other moves could score below it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::legalMove;
using testing::quietEngine;

// The numbers of tests/search/bench_signature.txt by name.
std::map<std::string, long long> signature() { return testing::readSignature("tests/search/bench_signature.txt"); }

// Null moves need an iteration of depth 6 or more (two plies in, four to
// go) and more than 15 in material for the side to move, so the depth-3
// bench never makes one. The first bench position, after a few real moves
// (the repetition rule looks at the line only once it holds more than seven
// moves), searched to depth 7 makes many: its node count pins the null-move
// search (its key, which the repetition test compares with the keys of the
// line before it, its reduction, its window) besides everything else.
const char* const DEEP_LINE = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6";

void playLine(Chessboard& b, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string text; in >> text;) {
    Move* m = legalMove(b, text);
    ASSERT_NE(m, nullptr) << text;
    ASSERT_TRUE(b.doMove(m));
  }
}

TEST(DeepSearch, NodeCountOfASearchThatMakesNullMoves) {
  auto numbers = signature();
  ASSERT_TRUE(numbers.count("deep-position") && numbers.count("deep-depth") && numbers.count("deep-nodes"));
  const auto& positions = benchPositions();
  const long long index = numbers["deep-position"];
  ASSERT_GE(index, 1);
  ASSERT_LE(index, static_cast<long long>(positions.size()));
  Chessboard board(".");
  std::string error;
  ASSERT_TRUE(board.setPosition(positions[static_cast<std::size_t>(index - 1)], &error)) << error;
  playLine(board, DEEP_LINE);
  Orv engine(testing::quietSettings());
  engine.setPost(false);
  engine.set(board, static_cast<int>(numbers["deep-depth"]));
  engine.run();
  EXPECT_EQ(engine.nodes + engine.qnodes, numbers["deep-nodes"])
      << "update deep-nodes in tests/search/bench_signature.txt only for an intended change of search or evaluation";

  // Without null moves the same search is another one: the count above
  // does depend on them.
  Settings noNull = testing::quietSettings();
  noNull.useNullMove = false;
  Orv plain(noNull);
  plain.setPost(false);
  ASSERT_TRUE(board.setPosition(positions[static_cast<std::size_t>(index - 1)], &error)) << error;
  playLine(board, DEEP_LINE);
  plain.set(board, static_cast<int>(numbers["deep-depth"]));
  plain.run();
  EXPECT_NE(plain.nodes + plain.qnodes, numbers["deep-nodes"]);
}

// The whole depth-6 bench (the signature's default row) takes about a
// minute under the sanitizers on a shared machine; there the single deep
// search above stands for it. Every other build runs it.
TEST(DeepSearch, DefaultDepthBenchSignature) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "the depth-6 bench is left to the Release build (DeepSearch.NodeCountOfASearchThatMakesNullMoves "
                  "pins null moves here)";
#else
  auto numbers = signature();
  ASSERT_TRUE(numbers.count("default-depth") && numbers.count("default-nodes"));
  Chessboard board(".");
  Orv engine(testing::quietSettings());
  engine.setPost(false);
  const BenchTotals totals = runBench(engine, board, static_cast<int>(numbers["default-depth"]));
  EXPECT_EQ(totals.nodes, numbers["default-nodes"]) << "bench signature changed; update tests/search/bench_signature.txt "
                                                        "only for an intended change of search or evaluation";
#endif
}

// Records the iterations and, after the iteration of depth `sleepAfter`,
// waits until the budget is spent.
class SlowListener : public SearchListener {
 public:
  SlowListener(int sleepAfter, int32_t budgetMs) : sleepAfter_(sleepAfter), budgetMs_(budgetMs) {}
  void iteration(const IterationReport& r) override {
    depths.push_back(r.depth);
    if (r.depth == sleepAfter_)
      std::this_thread::sleep_for(std::chrono::milliseconds(budgetMs_ - r.elapsedMs + 50));
  }
  void rootLead(const RootLeadReport&) override {}
  void bookMove(const Move&, float) override {}
  std::vector<int> depths;

 private:
  int sleepAfter_;
  int32_t budgetMs_;
};

// Once the budget is spent, no new iteration starts after one of depth 4 or
// more; after depth 3 the next one still starts (and, the budget spent,
// ends after its first root move).
TEST(IterationTimeRule, NoNewIterationOnceTheBudgetIsSpentFromDepthFour) {
  struct Case {
    int sleepAfter;             // 0: never
    std::vector<int> depths;    // the iterations reported
  };
  constexpr int32_t budget = 1500;
  const Case cases[] = {
      {0, {2, 3, 4, 5, 6}},  // the budget is not reached by itself
      {2, {2, 3}},
      {3, {2, 3, 4}},
      {4, {2, 3, 4}},
      {5, {2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sleepAfter);
    auto e = quietEngine(20000);
    SlowListener listener(c.sleepAfter, budget);
    e->listener = &listener;
    e->setPost(true);
    e->moveTimeLimit = budget;
    Chessboard& b = boardAt("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    testing::search(*e, b, 6);
    EXPECT_EQ(listener.depths, c.depths);
    EXPECT_NE(e->bestSoFar, nullptr);
  }
}

// The order the search hands moves out in (orderMoves, orderedMove) is the
// order templistSort gives the same row.
std::vector<Move*> fullOrder(Orv& e, Chessboard& b, int ply) {
  Move* list[Orv::MAX_MOVES];
  const int n = b.legalMoves(list);
  e.templistSort(list, ply, n);
  return std::vector<Move*>(list, list + n);
}

// A promotion as the table move shares its history entry with the other
// promotions on the same squares. The search raises that entry once the
// table move has been searched, before it asks for the second move; the
// rest of the row must still come in the order of the scores the row had
// when it was set up.
TEST(TableMoveFirst, APromotionTableMoveDoesNotReorderItsSiblings) {
  for (const char* tableMove : {"b7b8r", "b7b8n", "b7a8q", "b7c8b"}) {
    SCOPED_TRACE(tableMove);
    auto e = quietEngine(1000);
    Chessboard& b = boardAt("n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    e->set(b, 6);
    Move* best = legalMove(b, tableMove);
    ASSERT_NE(best, nullptr);
    e->storeHash(0.0f, 3, best, HashValue::PVNODE, nullptr);
    const int ply = 1;
    const std::vector<Move*> expected = fullOrder(*e, b, ply);
    ASSERT_EQ(expected.front(), best);
    Move** row = e->movelists[ply].data();
    const int n = b.legalMoves(row);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    e->orderMoves(row, ply, n);
    EXPECT_EQ(e->orderedMove(ply, 0), best);
    for (int k = 0; k < 5; ++k) e->history.add(best, 21.0f, ply);  // what searching it may do
    for (int i = 1; i < n; ++i) EXPECT_EQ(e->orderedMove(ply, i), expected[static_cast<std::size_t>(i)]) << i;
  }
}

// With ordering weights under which some moves score below the table move
// (a large bonus for taking an undefended piece: a promotion that takes
// one falls below -100), those moves come first in both forms.
TEST(TableMoveFirst, MovesScoringBelowTheTableMoveComeBeforeIt) {
  struct Case {
    const char* fen;
    const char* tableMove;
    int weight;
    float value;
    std::vector<std::string> first;  // the moves ahead of the table move
  };
  const Case cases[] = {
      // -(3 + 60) x 1.5 - 8 for the queen promotions that take a knight;
      // the rook promotions stay above -100. Equal scores: the sort steps
      // put c8 first.
      {"n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "e1d2", 1, 60.0f, {"b7c8q", "b7a8q"}},
      // Defaults: nothing comes near -100.
      {"n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "e1d2", 1, 2.27f, {}},
      // Moving an attacked, undefended piece: -(9 + 70) x 1.5 for the queen.
      {"q3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "e1e2", 8, 70.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " weight " + std::to_string(c.weight));
    auto e = quietEngine(1000);
    e->sort[static_cast<std::size_t>(c.weight)] = c.value;
    Chessboard& b = boardAt(c.fen);
    e->set(b, 6);
    Move* best = legalMove(b, c.tableMove);
    ASSERT_NE(best, nullptr);
    e->storeHash(0.0f, 3, best, HashValue::PVNODE, nullptr);
    const int ply = 1;
    const std::vector<Move*> expected = fullOrder(*e, b, ply);
    std::vector<std::string> ahead;
    for (const Move* m : expected) {
      if (m == best) break;
      ahead.push_back(coordinateText(*m));
    }
    if (c.weight == 8) {
      // Every queen move leaves the attacked square: all of them lead.
      EXPECT_FALSE(ahead.empty());
      for (const auto& t : ahead) EXPECT_EQ(t.substr(0, 2), "a1") << t;
    } else {
      EXPECT_EQ(ahead, c.first);
    }
    Move** row = e->movelists[ply].data();
    const int n = b.legalMoves(row);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    e->orderMoves(row, ply, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(e->orderedMove(ply, i), expected[static_cast<std::size_t>(i)]) << i;
  }
}

}  // namespace
}  // namespace orv
