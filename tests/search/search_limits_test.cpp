// Search limits a GUI sets: a node count and the least depth.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "search/orv.h"
#include "search_helpers.h"
#include "support/engine_process.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::quietEngine;

const char* const MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(SearchLimits, NodeLimitStopsAtTheLimitEvenInsideDepthTwo) {
  // One thread stops at exactly N nodes, however small N is; the move is a
  // legal one of the position.
  for (int64_t limit : {1, 2, 50, 190, 1023, 1024, 1025, 5000, 40000}) {
    auto e = quietEngine();
    Chessboard& b = boardAt(MIDDLEGAME);
    e->nodeLimit = limit;
    e->set(b, Orv::MAX_DEPTH);
    e->run();
    EXPECT_EQ(e->searchedNodes(), limit);
    bool legal = false;
    for (Move* m : b.legalMoves()) legal = legal || m == e->bestSoFar;
    EXPECT_TRUE(legal) << limit;
  }
}

TEST(SearchLimits, UciGoNodesAndGoDepthOne) {
  test::EngineProcess p(std::string("useBook=false\nsearch=classic\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, nullptr, 20000));
  auto search = [&p](const std::string& go, std::vector<std::string>& seen) {
    seen.clear();
    p.send(std::string("position fen ") + MIDDLEGAME);
    p.send(go);
    return p.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }, &seen, 30000);
  };
  std::vector<std::string> seen;
  ASSERT_TRUE(search("go nodes 1", seen));
  for (const auto& l : seen) {
    if (l.find(" nodes ") != std::string::npos) {
      EXPECT_EQ(l.find(" nodes 1 "), l.find(" nodes ")) << l;
    }
  }
  ASSERT_TRUE(search("go depth 1", seen));
  bool said = false;
  for (const auto& l : seen) said |= l == "info string depth 2 is the least depth Orv searches";
  EXPECT_TRUE(said);
  p.send("quit");
  EXPECT_EQ(p.waitExit(10000), 0);
}

// Every UCI line with a score shows the line it scores, legal move by move;
// a mate line runs to the mate (here Orv is mated whatever it plays).
TEST(SearchLimits, UciMateLinesShowTheirMoves) {
  struct Case {
    const char* fen;
    const char* score;
  } cases[] = {
      {"7k/p4Q2/6K1/8/8/8/8/8 b - - 0 1", "mate -1"},
      {"7k/p7/6K1/8/8/8/8/5Q2 w - - 0 1", "mate 1"},
      {MIDDLEGAME, nullptr},
  };
  test::EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, nullptr, 20000));
  Chessboard& b = boardAt(MIDDLEGAME);
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    p.send(std::string("position fen ") + c.fen);
    p.send("go depth 4");
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }, &seen, 30000));
    bool mateShown = false;
    for (const std::string& l : seen) {
      if (l.find(" score ") == std::string::npos) continue;
      const std::size_t at = l.find(" pv ");
      ASSERT_NE(at, std::string::npos) << l;
      ASSERT_TRUE(b.setPosition(c.fen));
      std::istringstream words(l.substr(at + 4));
      std::string text;
      int made = 0;
      while (words >> text) {
        Move* m = nullptr;
        for (Move* l2 : b.legalMoves())
          if (coordinateText(*l2) == text) m = l2;
        ASSERT_NE(m, nullptr) << l << ": " << text << " is legal";
        ASSERT_TRUE(b.doMove(m));
        ++made;
      }
      if (c.score != nullptr && l.find(std::string(" score ") + c.score + " ") != std::string::npos) {
        mateShown = true;
        EXPECT_EQ(b.checkMate(), 1) << l << ": the line ends in mate";
      }
    }
    if (c.score != nullptr) {
      EXPECT_TRUE(mateShown) << c.fen;
    }
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(10000), 0);
}

}  // namespace
}  // namespace orv
