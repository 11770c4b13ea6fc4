// Behaviours of the strong search that its bench does not reach: its use of
// the clock (a settled move played early, a changing one given more time,
// a fixed move time used whole), node limits met exactly, a table kept
// over the moves of a game (young records stay, the fill counts only
// them), long mates and their distances through the table, and the ranked
// lines of a MultiPV search.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "search/orv.h"
#include "search/search_helpers.h"
#include "search/search_report.h"
#include "selfplay/self_play.h"
#include "support/engine_process.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::strongSettings;
using testing::isLegalHere;
using testing::legalMove;

// Every iteration report of a search (lines copied out) and the root moves
// each pass over the root visited.
struct Reports : SearchListener {
  struct Iteration {
    IterationReport report;
    std::vector<Move*> line;
  };
  struct Pass {
    int depth = 0;
    int count = 0;  // root moves in the pass
    std::set<const Move*> moves;
  };
  std::vector<Iteration> iterations;
  std::vector<Pass> passes;
  void iteration(const IterationReport& r) override {
    Iteration it{r, {}};
    for (Move* m : r.pv)
      if (m != nullptr) it.line.push_back(m);
    it.report.pv = {};
    it.report.scoredLine = {};
    iterations.push_back(it);
  }
  void rootLead(const RootLeadReport&) override {}
  void bookMove(const Move&, float) override {}
  void rootMove(int depth, const Move& move, int index, int count) override {
    if (index == 0) passes.push_back({depth, count, {}});
    passes.back().moves.insert(&move);
  }
  void clear() {
    iterations.clear();
    passes.clear();
  }
  [[nodiscard]] const Iteration& last() const { return iterations.back(); }
};

// An engine reporting to `reports`.
std::unique_ptr<Orv> reportingEngine(Reports& reports, int hashsize = 300000) {
  auto e = std::make_unique<Orv>(strongSettings(hashsize));
  e->listener = &reports;
  e->setPost(true);
  return e;
}

// --- the clock ----------------------------------------------------------------

// A sudden-death clock whose soft limit is SOFT_MS (a 25th of the clock less
// the overhead) and whose hard limit, four times that, lies far beyond any
// time the tests below put on the engine's stopwatch.
constexpr int32_t SOFT_MS = 100000;
void putOnTheClock(Orv& e) { e.setTime(25 * SOFT_MS + 20, 25 * SOFT_MS + 20, 0, 25 * SOFT_MS + 20, 0); }

// Sets the engine's stopwatch to read `ms` now: the search sees that much
// of its time used whatever the machine's speed.
void setElapsed(Orv& e, int64_t ms) { e.timer.t -= ms - e.timer.elapsed(); }

// After every iteration the stopwatch is set by `schedule` (from the depth
// and whether the iteration changed the best move); returns, per completed
// iteration, the time it left on the stopwatch and whether it changed the move.
struct ClockedIteration {
  int64_t elapsed;
  bool changed;
};
template <class Schedule>
std::vector<ClockedIteration> clockedSearch(const char* fen, Schedule schedule, int depthLimit) {
  Chessboard& b = boardAt(fen);
  Orv e(strongSettings());
  e.setPost(false);
  putOnTheClock(e);
  std::vector<ClockedIteration> seen;
  const Move* before = nullptr;
  e.afterIteration = [&](int depth) {
    const bool changed = before != nullptr && before != e.bestSoFar;
    before = e.bestSoFar;
    setElapsed(e, schedule(depth, changed));
    seen.push_back({e.timer.elapsed(), changed});
  };
  e.set(b, depthLimit);
  e.run();
  EXPECT_TRUE(e.done.load());
  return seen;
}

// Positions whose best move is the same at every depth (a queen taken for
// nothing; a rook that wins the last pawn), and positions where it changes
// at several depths.
const char* const SETTLED[] = {
    "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};
const char* const CHANGING[] = {
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r1bqkbnr/pp3ppp/2n1p3/2pp4/2PP4/P3PN2/1P3PPP/RNBQKB1R b KQkq - 0 5",
};
// A sharp middlegame with many captures.
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Each iteration uses a tenth of the soft limit (a quarter of a tenth more,
// so no reading falls on a threshold). A move that stays the same is played
// once half the soft limit is used, well before the soft limit itself.
TEST(StrongPinsClock, ASettledMoveIsPlayedOnceHalfTheSoftLimitIsUsed) {
  auto tenths = [](int depth, bool) { return (depth * 4 + 1) * SOFT_MS / 40; };
  for (const char* fen : SETTLED) {
    SCOPED_TRACE(fen);
    const auto seen = clockedSearch(fen, tenths, Orv::MAX_DEPTH);
    ASSERT_FALSE(seen.empty());
    for (const auto& it : seen) EXPECT_FALSE(it.changed);
    EXPECT_GE(seen.back().elapsed, SOFT_MS / 2);
    EXPECT_LT(seen.back().elapsed, SOFT_MS * 6 / 10);
  }
  // The same clock on positions whose move keeps changing: they are given more.
  for (const char* fen : CHANGING) {
    SCOPED_TRACE(fen);
    const auto seen = clockedSearch(fen, tenths, Orv::MAX_DEPTH);
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back().elapsed, SOFT_MS * 6 / 10);
  }
}

// The clock is held below half the soft limit until the move changes at
// depth 6 or later; that iteration ends past the soft limit (1.2 x), each
// later one a tenth further. A move that has just changed is given up to
// half as much again as the soft limit, so the search goes on; it stops at
// the first iteration that keeps the move.
TEST(StrongPinsClock, AChangedMoveGetsMoreThanTheSoftLimit) {
  for (const char* fen : CHANGING) {
    SCOPED_TRACE(fen);
    int changedAt = 0;
    auto schedule = [&](int depth, bool changed) -> int64_t {
      if (changedAt == 0 && changed && depth >= 6) changedAt = depth;
      if (changedAt == 0) return depth * SOFT_MS / 25;
      return SOFT_MS * (12 + depth - changedAt) / 10;
    };
    const auto seen = clockedSearch(fen, schedule, 16);
    ASSERT_GT(changedAt, 0) << "the move did not change from depth 6 on";
    const int last = static_cast<int>(seen.size());
    ASSERT_GT(last, changedAt) << "stopped right after the move changed";
    for (int d = changedAt + 1; d < last; ++d) EXPECT_TRUE(seen[static_cast<std::size_t>(d - 1)].changed) << d;
    EXPECT_FALSE(seen.back().changed);
  }
}

// A fixed move time is the time to use: no early answer where the move is
// settled. Through the real program, as a GUI asks for it.
TEST(StrongPinsClock, MovetimeIsUsedWhole) {
  test::EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  p.send("setoption name Search value strong");
  constexpr int MOVETIME_MS = 600;
  for (const char* fen : {SETTLED[0], SETTLED[1], CHANGING[0]}) {
    SCOPED_TRACE(fen);
    p.send(std::string("position fen ") + fen);
    p.send("isready");
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "readyok"; }));
    const auto start = std::chrono::steady_clock::now();
    p.send("go movetime " + std::to_string(MOVETIME_MS));
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, MOVETIME_MS * 85 / 100);
    EXPECT_LT(ms, MOVETIME_MS + 400);
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// --- node limits ------------------------------------------------------------------

// A node limit ends the search at exactly that many nodes, inside the first
// iteration or any later one, around the counts where the engine looks.
TEST(StrongPinsNodes, ANodeLimitIsMetExactly) {
  const int64_t limits[] = {1, 2, 37, 1023, 1024, 1025, 2049, 65537};
  for (const char* fen : {CHANGING[0], SETTLED[1]}) {
    Chessboard& b = boardAt(fen);
    Orv e(strongSettings());
    e.setPost(false);
    for (const int64_t n : limits) {
      SCOPED_TRACE(std::string(fen) + ", " + std::to_string(n) + " nodes");
      e.clearTable();
      e.nodeLimit = n;
      e.set(b, Orv::MAX_DEPTH);
      e.run();
      ASSERT_TRUE(e.done.load());
      EXPECT_EQ(e.searchedNodes(), n);
      EXPECT_TRUE(isLegalHere(b, e.bestSoFar));
    }
  }
}

// Self-play under a node limit is fixed by its seed: an engine that has
// played other games plays a game again move for move as a fresh one, and
// another seed plays other random first plies, hence another game.
TEST(StrongPinsNodes, SelfPlayRepeatsItsGamesForASeed) {
  Settings s = strongSettings(1 << 14);
  s.contempt = 0.0f;
  const std::vector<std::string> openings = {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5"};
  SelfPlayConfig config;
  config.nodes = 1200;
  config.maxPlies = 60;
  config.seed = 7;
  Chessboard board;
  Orv fresh(s);
  const SelfPlayGame first = playSelfPlayGame(fresh, board, openings, 3, config);
  Orv used(s);
  (void)playSelfPlayGame(used, board, openings, 8, config);
  const SelfPlayGame again = playSelfPlayGame(used, board, openings, 3, config);
  ASSERT_FALSE(first.positions.empty());
  EXPECT_EQ(first.text(), again.text());
  EXPECT_EQ(first.plies, again.plies);
  config.seed = 8;
  const SelfPlayGame reseeded = playSelfPlayGame(fresh, board, openings, 3, config);
  EXPECT_NE(first.text(), reseeded.text());
}

// --- the table over the moves of a game --------------------------------------------

// The moves of a game, mostly pawn moves and captures, so that no position
// of it comes back in a later search's tree.
const char* const GAME_START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const GAME_MOVES[] = {"e2e4", "e7e5", "g1f3", "d7d6", "d2d4", "e5d4", "f3d4", "g8f6", "b1c3",
                                  "f8e7", "f2f4", "c7c5", "d4f3", "a7a6", "a2a4", "b7b6", "h2h3", "h7h6"};

// A table of a few thousand entries, searched over the positions of a game
// in turn. Each search's records push the older ones out: after a search
// nearly the whole table is its own, and the records of the positions
// searched two moves before are gone, while the last search's are there.
// Its fill counts only its own records: its first iteration, a few dozen
// nodes, shows an almost empty table even when the earlier searches filled it.
TEST(StrongPinsTable, TheLastSearchesRecordsOutliveOlderOnes) {
  Reports reports;
  auto e = reportingEngine(reports, 500);
  ASSERT_LT(Orv::tableBytes(500) / 16, 10000) << "the table is meant to be small";
  Chessboard& b = boardAt(GAME_START);
  int played = 0;
  for (const char* text : GAME_MOVES) {
    SCOPED_TRACE(std::string("before ") + text);
    reports.clear();
    e->nodeLimit = 20000;
    e->set(b, Orv::MAX_DEPTH);
    e->run();
    ASSERT_GE(reports.iterations.size(), 2u);
    EXPECT_LE(reports.iterations.front().report.hashfull, 100);
    EXPECT_GE(reports.last().report.hashfull, 750);
    EXPECT_NE(e->tableMove(b), nullptr) << "the last search's root";
    // The roots of two searches and more before: gone.
    if (played >= 2) {
      for (int back = played - 2; back >= 0; --back) {
        for (int k = played; k > back; --k) b.undoMove();
        EXPECT_EQ(e->tableMove(b), nullptr) << "the root searched " << played - back << " moves ago";
        for (int k = back; k < played; ++k) ASSERT_TRUE(b.doMove(legalMove(b, GAME_MOVES[k])));
      }
    }
    Move* m = legalMove(b, text);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(b.doMove(m));
    ++played;
  }
}

// --- long mates -----------------------------------------------------------------------

// King and rook against king. `shortest` is the distance of the shortest
// mate from a retrograde analysis of every such position; `found` the mate
// the search finds and announces when it stops on its own (looked at a few
// plies past its end).
struct LongMate {
  const char* fen;
  int shortest;
  int found;
};
const LongMate LONG_MATES[] = {
    {"8/8/8/8/8/k7/8/KR6 w - - 0 1", 8, 9},
    {"8/8/8/8/8/8/4k3/KR6 w - - 0 1", 10, 11},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
    // The longer ones only in the faster builds.
    {"7R/8/8/5k2/8/3K4/8/8 w - - 0 1", 12, 13},
    {"8/8/8/4k3/8/8/8/K1R5 w - - 0 1", 15, 17},
#endif
};

// The announced distance is that of the line given (2N - 1 plies ending in
// mate) and never shorter than the shortest mate: the null move (tried by
// the rook's side all along) and the table's mates found at other plies
// leave it exact.
TEST(StrongPinsMates, LongMatesAnnounceTheirDistance) {
  for (const LongMate& c : LONG_MATES) {
    SCOPED_TRACE(c.fen);
    Reports reports;
    auto e = reportingEngine(reports);
    Chessboard& b = boardAt(c.fen);
    e->set(b, Orv::MAX_DEPTH);
    e->run();
    ASSERT_FALSE(reports.iterations.empty());
    const auto& last = reports.last();
    EXPECT_EQ(last.report.mateMoves, c.found);
    EXPECT_GE(last.report.mateMoves, c.shortest);
    ASSERT_EQ(static_cast<int>(last.line.size()), 2 * last.report.mateMoves - 1);
    EXPECT_EQ(last.line.front(), e->bestSoFar);
    int made = 0;
    for (Move* m : last.line) {
      ASSERT_TRUE(isLegalHere(b, m)) << "ply " << made;
      ASSERT_TRUE(b.doMove(m));
      ++made;
    }
    EXPECT_EQ(b.checkMate(), 1);
    for (int i = 0; i < made; ++i) b.undoMove();
  }
}

// After a deep search the table carries the mate to the positions of its
// line: a search of one or two plies from each later position of the line
// (the same engine) reads the mate from the table, one move shorter for
// each move played.
TEST(StrongPinsMates, TheTableCarriesMateDistancesToLaterPositions) {
  const LongMate& c = LONG_MATES[0];
  Reports reports;
  auto e = reportingEngine(reports);
  Chessboard& b = boardAt(c.fen);
  e->set(b, Orv::MAX_DEPTH);
  e->run();
  ASSERT_FALSE(reports.iterations.empty());
  const std::vector<Move*> line = reports.last().line;
  const int mate = reports.last().report.mateMoves;
  ASSERT_EQ(mate, c.found);
  ASSERT_EQ(static_cast<int>(line.size()), 2 * mate - 1);
  for (const int depth : {1, 2}) {
    int made = 0;
    for (int k = 1; k < mate; ++k) {
      SCOPED_TRACE("depth " + std::to_string(depth) + ", " + std::to_string(k) + " moves on");
      ASSERT_TRUE(b.doMove(line[static_cast<std::size_t>(made++)]));
      ASSERT_TRUE(b.doMove(line[static_cast<std::size_t>(made++)]));
      reports.clear();
      e->set(b, depth);
      e->run();
      ASSERT_FALSE(reports.iterations.empty());
      EXPECT_EQ(reports.last().report.mateMoves, mate - k);
    }
    for (int i = 0; i < made; ++i) b.undoMove();
  }
}

// --- MultiPV --------------------------------------------------------------------------

// Each ranked line is searched in an aspiration window around its own
// score of the iteration before. A line whose score holds is searched once
// per iteration: where every line's score moved by a tenth of a pawn or
// less, each iteration makes one pass over the root per line. And lines far
// below line 1 (a queen to take against the rest) are not searched as if
// near it: the passes stay within twice the lines per iteration. The
// windows are the search's: they are pinned over the classic evaluation,
// whose scores these positions were chosen for.
TEST(StrongPinsLines, EachLineIsSearchedAroundItsOwnScore) {
  struct Case {
    const char* fen;
    int lines;
    int depth;
  };
  const Case cases[] = {
      {SETTLED[0], 3, 9},
      {CHANGING[0], 3, 9},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3, 9},
  };
  // Aspiration windows begin at depth 4.
  constexpr int FIRST_WINDOWED = 4;
  int steadyDepths = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Reports reports;
    auto e = reportingEngine(reports);
    e->conf.strongEval = EvaluatorKind::Classic;
    e->multiPV = c.lines;
    e->set(boardAt(c.fen), c.depth);
    e->run();
    std::vector<std::vector<float>> scores(static_cast<std::size_t>(c.depth + 1));
    std::vector<int> passes(static_cast<std::size_t>(c.depth + 1));
    for (const auto& it : reports.iterations) scores[static_cast<std::size_t>(it.report.depth)].push_back(it.report.score);
    for (const auto& p : reports.passes) ++passes[static_cast<std::size_t>(p.depth)];
    int windowed = 0;
    for (int d = FIRST_WINDOWED; d <= c.depth; ++d) {
      const auto& now = scores[static_cast<std::size_t>(d)];
      const auto& before = scores[static_cast<std::size_t>(d - 1)];
      ASSERT_EQ(static_cast<int>(now.size()), c.lines) << "depth " << d;
      windowed += passes[static_cast<std::size_t>(d)];
      bool steady = true;
      for (std::size_t k = 0; k < now.size(); ++k) steady = steady && std::abs(now[k] - before[k]) <= 0.1f;
      if (!steady) continue;
      ++steadyDepths;
      EXPECT_EQ(passes[static_cast<std::size_t>(d)], c.lines) << "depth " << d;
    }
    EXPECT_LE(windowed, 2 * c.lines * (c.depth - FIRST_WINDOWED + 1));
  }
  EXPECT_GE(steadyDepths, 3) << "too few depths where every line's score held";
}

// A ranked search is fixed: the scores of its lines (centipawns, side to
// move's view, best first) and its node count, worked out once. A change of
// the ranking or of its windows changes them.
TEST(StrongPinsLines, ARankedSearchIsPinned) {
  struct Case {
    const char* fen;
    int lines;
    int depth;
    std::vector<long> scores;
    int64_t nodes;
  };
  const Case cases[] = {
      {CHANGING[0], 3, 8, {79, 61, -2}, 14735},
      {KIWIPETE, 4, 7, {-31, -105, -162, -250}, 56300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Reports reports;
    auto e = reportingEngine(reports);
    e->multiPV = c.lines;
    e->set(boardAt(c.fen), c.depth);
    e->run();
    std::vector<long> scores;
    for (const auto& it : reports.iterations)
      if (it.report.depth == c.depth) scores.push_back(std::lround(it.report.score * 100.0f));
    EXPECT_EQ(scores, c.scores);
    EXPECT_EQ(e->searchedNodes(), c.nodes);
  }
}

// Lines of equal score stay in the order the ranking found them: line 1 is
// the one the first pass found (the move the second pass leaves out), and
// it is the move played. Here every line is a mate in one.
TEST(StrongPinsLines, EqualScoresKeepTheOrderFound) {
  struct Case {
    const char* fen;
    int lines;
  };
  const Case cases[] = {
      {"7k/6pp/8/8/8/8/8/RR4K1 w - - 0 1", 2},
      {"7k/6pp/8/8/8/8/8/RRQ3K1 w - - 0 1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Reports reports;
    auto e = reportingEngine(reports);
    e->multiPV = c.lines;
    Chessboard& b = boardAt(c.fen);
    e->set(b, Orv::MAX_DEPTH);
    e->run();
    ASSERT_FALSE(reports.iterations.empty());
    const int depth = reports.last().report.depth;
    const int legal = static_cast<int>(b.legalMoves().size());
    // The last pass of each line of the last iteration, by its root move count.
    std::vector<std::set<const Move*>> visited(static_cast<std::size_t>(c.lines));
    for (const auto& p : reports.passes)
      if (p.depth == depth && legal - p.count >= 0 && legal - p.count < c.lines)
        visited[static_cast<std::size_t>(legal - p.count)] = p.moves;
    std::vector<const Move*> reported;
    for (const auto& it : reports.iterations)
      if (it.report.depth == depth) {
        EXPECT_EQ(it.report.mateMoves, 1);
        reported.push_back(it.line.front());
      }
    ASSERT_EQ(static_cast<int>(reported.size()), c.lines);
    for (int k = 0; k + 1 < c.lines; ++k) {
      std::vector<const Move*> found;
      for (const Move* m : visited[static_cast<std::size_t>(k)])
        if (!visited[static_cast<std::size_t>(k + 1)].count(m)) found.push_back(m);
      ASSERT_EQ(found.size(), 1u) << "line " << k + 1;
      EXPECT_EQ(reported[static_cast<std::size_t>(k)], found[0]) << "line " << k + 1;
    }
    EXPECT_EQ(e->bestSoFar, reported.front());
  }
}

}  // namespace
}  // namespace orv
