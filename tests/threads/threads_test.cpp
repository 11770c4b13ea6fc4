// Search threads: Lazy SMP helpers over a shared table. These run in the
// ThreadSanitizer build too (`make tsan`), where any race is a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "movetables/move_table_file.h"
#include "search/orv.h"
#include "support/engine_process.h"

namespace orv {
namespace {

const char* const MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

Settings quiet(int hashsize = 300000) {
  Settings s;
  s.useBook = false;
  s.postThinking = false;
  s.hashsize = hashsize;
  return s;
}

bool isLegal(Chessboard& b, const Move* m) {
  for (Move* l : b.legalMoves())
    if (l == m) return true;
  return false;
}

int64_t searchToDepth(Orv& e, Chessboard& b, int depth) {
  e.set(b, depth);
  e.run();
  EXPECT_TRUE(e.done.load());
  EXPECT_TRUE(isLegal(b, e.bestSoFar));
  return e.searchedNodes();
}

TEST(Threads, ThreadsAndHashChangesBetweenSearches) {
  // Back at one thread the table is the one-thread table again: a search
  // counts exactly the nodes of an engine that never had helpers (the
  // killers, which every search keeps, are still empty here).
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  const int before = b.movenr;
  Orv plain(quiet());
  plain.setPost(false);
  const int64_t expected = searchToDepth(plain, b, 5);

  Orv e(quiet());
  e.setPost(false);
  ASSERT_TRUE(e.setThreads(3, b));
  EXPECT_EQ(e.threadCount(), 3);
  ASSERT_TRUE(e.resizeTable(100000));
  ASSERT_TRUE(e.setThreads(1, b));
  ASSERT_TRUE(e.resizeTable(300000));
  EXPECT_EQ(searchToDepth(e, b, 5), expected);

  ASSERT_TRUE(e.setThreads(3, b));
  searchToDepth(e, b, 5);
  ASSERT_TRUE(e.resizeTable(50000));
  searchToDepth(e, b, 4);
  ASSERT_TRUE(e.setThreads(2, b));
  e.clearTable();
  searchToDepth(e, b, 5);
  EXPECT_EQ(b.movenr, before) << "the board is left as it was";
}

TEST(Threads, HelpersAreBuiltFromTheBoardInMemory) {
  // The tables' directory is gone by the time the helpers are made: their
  // boards copy the main board's moves, and search with the same numbers.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orv-helper-tables-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& spec : movefile::FILES)
    fs::copy_file(fs::path(ORV_RUN_DIR) / spec.name, dir / spec.name, fs::copy_options::overwrite_existing);
  Chessboard b(dir.string());
  fs::remove_all(dir);
  ASSERT_TRUE(b.movetable.allTablesRead());
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  Orv e(quiet());
  e.setPost(false);
  ASSERT_TRUE(e.setThreads(4, b));
  EXPECT_EQ(e.threadCount(), 4);
  searchToDepth(e, b, 5);
  EXPECT_GT(e.searchedNodes(), e.nodes + e.qnodes) << "the helpers searched";
}

// Both searches: the helpers search with the search chosen (the strong one
// over its own table), count their nodes and stop with the main thread; a
// depth search with helpers ends by itself with the board at its root.
TEST(Threads, HelpersCountTheirNodesAndStopWithTheMainThread) {
  for (const SearchKind kind : {SearchKind::Classic, SearchKind::Strong}) {
    SCOPED_TRACE(kind == SearchKind::Strong ? "strong" : "classic");
    Chessboard b(ORV_RUN_DIR);
    ASSERT_TRUE(b.setPosition(MIDDLEGAME));
    Settings settings = quiet(100000);
    settings.searchKind = kind;
    Orv e(settings);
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
    const int64_t key = b.getHashKey();
    e.set(b, kind == SearchKind::Strong ? 8 : 5);
    e.run();
    EXPECT_TRUE(e.done.load());
    EXPECT_TRUE(isLegal(b, e.bestSoFar));
    EXPECT_EQ(b.getHashKey(), key);
  }
}

// The search that plays changes between searches with the helpers kept:
// the choice and a weakened level (which plays the classic search) both
// ways, the helpers made while either search plays. Each search ends with
// a legal move, the board at its root; at full strength the helpers search
// with it (a strong helper given a classic task would search nothing).
TEST(Threads, HelpersFollowTheSearchThatPlays) {
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  const int64_t key = b.getHashKey();
  Orv e(quiet(100000));
  e.setPost(false);
  e.levelGenerator.seed(5);
  struct Step {
    SearchKind search;
    int level;
    int depth;
    int threads;  // set before the search
  };
  const Step steps[] = {{SearchKind::Strong, FULL_STRENGTH, 7, 4},  {SearchKind::Classic, FULL_STRENGTH, 5, 4},
                        {SearchKind::Strong, 10, 4, 4},             {SearchKind::Strong, FULL_STRENGTH, 7, 4},
                        {SearchKind::Classic, FULL_STRENGTH, 5, 1}, {SearchKind::Classic, FULL_STRENGTH, 5, 3},
                        {SearchKind::Strong, FULL_STRENGTH, 7, 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(searchKindName(step.search)) + " level " + std::to_string(step.level));
    e.chooseSearch(step.search);
    e.setStrengthLevel(step.level);
    ASSERT_TRUE(e.setThreads(step.threads, b));
    ASSERT_TRUE(e.readyTables());
    searchToDepth(e, b, step.depth);
    EXPECT_EQ(b.getHashKey(), key);
    if (step.level == FULL_STRENGTH && step.threads > 1) {
      EXPECT_GT(e.searchedNodes(), e.nodes + e.qnodes) << "the helpers searched";
    }
  }
}

TEST(Threads, NodeLimitCountsEveryThread) {
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  Orv e(quiet());
  e.setPost(false);
  ASSERT_TRUE(e.setThreads(2, b));
  e.nodeLimit = 200000;
  searchToDepth(e, b, Orv::MAX_DEPTH);
  // The main thread reads the helpers' counts as they post them, at its
  // own polls: the limit holds within a few polls of every thread.
  EXPECT_GE(e.searchedNodes(), e.nodeLimit);
  EXPECT_LE(e.searchedNodes(), e.nodeLimit + e.nodeLimit / 10);
}

// Helper i (thread i + 1) starts its iterations at depth 2 + i % 2: the
// odd helpers one ply deeper, so the threads spread over two depths. Under
// a depth limit of 2 the first helper therefore searches nothing and the
// second does; under 3 the first searches depth 3. The main thread waits at
// its first root move until the helpers have searched (or, where none
// should, long enough that a wrong start depth would show).
TEST(Threads, OddHelpersStartOnePlyDeeper) {
  struct Case {
    int threads;
    int depth;
    bool helpersSearch;
  };
  const Case cases[] = {{2, 2, false}, {3, 2, true}, {2, 3, true}};
  Chessboard b(ORV_RUN_DIR);
  ASSERT_TRUE(b.setPosition(MIDDLEGAME));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, depth " + std::to_string(c.depth));
    Orv e(quiet());
    e.setPost(false);
    ASSERT_TRUE(e.setThreads(c.threads, b));
    auto helperNodes = [&e] { return e.searchedNodes() - e.nodes - e.qnodes; };
    e.beforeRootMove = [&](int depth, int index) {
      if (depth != 2 || index != 0) return;
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(c.helpersSearch ? 20000 : 500);
      while (helperNodes() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    searchToDepth(e, b, c.depth);
    EXPECT_EQ(helperNodes() > 0, c.helpersSearch) << helperNodes();
  }
}

// The same through the UCI front end: options between searches, ponder
// and ponderhit, stop, and a search left running at quit.
TEST(Threads, UciSessionWithTwoThreads) {
  test::EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  std::vector<std::string> hello;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &hello, 20000));
  bool advertised = false;
  for (const auto& l : hello) advertised |= l.rfind("option name Threads type spin default 1 min 1 max ", 0) == 0;
  EXPECT_TRUE(advertised);
  auto best = [&p] {
    return p.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }, nullptr, 60000);
  };
  auto ready = [&p] {
    p.send("isready");
    return p.readUntil([](const std::string& l) { return l == "readyok"; }, nullptr, 60000).has_value();
  };
  p.send("setoption name Threads value 2");
  ASSERT_TRUE(ready());
  p.send(std::string("position fen ") + MIDDLEGAME);
  p.send("go depth 5");
  ASSERT_TRUE(best());
  p.send("setoption name Hash value 8");
  p.send("go movetime 300");
  ASSERT_TRUE(best());
  p.send("position startpos moves e2e4 e7e5");
  p.send("go ponder wtime 5000 btime 5000");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  p.send("ponderhit");
  ASSERT_TRUE(best());
  p.send("setoption name Threads value 3");
  p.send("setoption name Clear Hash");
  p.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  p.send("stop");
  ASSERT_TRUE(best());
  p.send("setoption name Threads value 1");
  ASSERT_TRUE(ready());
  p.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  p.send("setoption name Threads value 2");
  p.send("go depth 4");
  ASSERT_TRUE(best());
  ASSERT_TRUE(best());
  p.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  p.send("quit");
  EXPECT_EQ(p.waitExit(20000), 0);
  EXPECT_EQ(p.errorText().find("ThreadSanitizer"), std::string::npos) << p.errorText();
}

// xboard: "white"/"black" while an analysis runs name the side to move of
// a set-up that may follow; they note the board's ply, which the analysis
// is changing. The side named must reach the set-up.
TEST(Threads, XboardSideNamedDuringAnalysisReachesTheSetUp) {
  test::EngineProcess p(std::string("useBook=false\nthreads=2\n"));
  for (const char* l : {"xboard", "protover 2", "new", "force", "analyze"}) p.send(l);
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return test::isThinkingLine(l); }, nullptr, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  p.send("black");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // White: king e1, rook a1; Black: king e8 alone. Black to move.
  for (const char* l : {"edit", "#", "Ke1", "Ra1", "c", "Ke8", "."}) p.send(l);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const char* l : {"exit", "st 1", "go"}) p.send(l);
  const auto move = p.readUntil([](const std::string& l) { return l.rfind("move ", 0) == 0; }, nullptr, 20000);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->substr(0, 7), "move e8") << "Black's king is the only black piece: " << *move;
  p.send("quit");
  EXPECT_EQ(p.waitExit(20000), 0);
  EXPECT_EQ(p.errorText().find("ThreadSanitizer"), std::string::npos) << p.errorText();
}

}  // namespace
}  // namespace orv
