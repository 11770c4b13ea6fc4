// The strong search through the engine's own entry points (set + run): mate
// scores with their distance, legal moves and lines from many positions, its
// bench signature, the table it keeps from move to move, and its parts with
// worked values (exchange evaluation, clock budget).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "board/chessboard.h"
#include "board/move_text.h"
#include "search/orv.h"
#include "search/search_report.h"
#include "search/strong_exchange.h"
#include "search/strong_time.h"
#include "search/search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::strongSettings;
Chessboard& board() { return testing::sharedBoard(); }

Move* legalMove(Chessboard& b, const std::string& text) {
  for (Move* m : b.legalMoves())
    if (coordinateText(*m) == text) return m;
  return nullptr;
}

bool isLegalHere(Chessboard& b, const Move* m) {
  for (Move* l : b.legalMoves())
    if (l == m) return true;
  return false;
}

// Keeps the last iteration report, its line copied out.
struct LastReport : SearchListener {
  IterationReport last;
  std::vector<Move*> line;
  int iterations = 0;
  void iteration(const IterationReport& r) override {
    last = r;
    line.clear();
    for (Move* m : r.pv)
      if (m != nullptr) line.push_back(m);
    ++iterations;
  }
  void rootLead(const RootLeadReport&) override {}
  void bookMove(const Move&, float) override {}
};

// --- mate scores -----------------------------------------------------------

// Forced mates whose length Debian's stockfish confirms (its "score mate N"
// at depth 20), for either side to move, mating and mated.
TEST(StrongSearch, MateScoresCarryTheirDistance) {
  struct Case {
    const char* fen;
    int mateMoves;      // positive: the side to move mates
    const char* first;  // the mating move, when the side to move mates
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, "d1d8"},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 2, "d5f6"},
      {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, "g2g1"},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},
      {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3, "b1g6"},
      {"k7/7p/1K6/8/8/8/8/6R1 b - - 0 1", -1, nullptr},
      {"r5rk/5p1p/R7/4B3/8/8/7P/7K b - - 1 1", -2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Chessboard& b = boardAt(c.fen);
    Orv e(strongSettings());
    LastReport report;
    e.listener = &report;
    e.setPost(true);
    e.set(b, 12);
    e.run();
    ASSERT_TRUE(e.done.load());
    ASSERT_GT(report.iterations, 0);
    EXPECT_EQ(report.last.mateMoves, c.mateMoves);
    // The front ends' score: a mate is +-INFINITE from the mover's side
    // (the xboard line keeps its 99999 form).
    EXPECT_EQ(report.last.score, c.mateMoves > 0 ? Orv::INFINITE : -Orv::INFINITE);
    if (c.first != nullptr) {
      ASSERT_NE(e.bestSoFar, nullptr);
      EXPECT_EQ(coordinateText(*e.bestSoFar), c.first);
    }
    // The line plays out legally and, for the mating side, ends in mate
    // after exactly 2N - 1 plies.
    int made = 0;
    for (Move* m : report.line) {
      ASSERT_TRUE(isLegalHere(b, m)) << "ply " << made;
      ASSERT_TRUE(b.doMove(m));
      ++made;
    }
    if (c.mateMoves > 0) {
      EXPECT_EQ(made, 2 * c.mateMoves - 1);
      EXPECT_EQ(b.checkMate(), 1);
    }
    for (int i = 0; i < made; ++i) b.undoMove();
  }
}

// --- legality --------------------------------------------------------------

// Positions from random games (seeded, so the same every run), searched
// briefly: the move and every move of the reported line are legal in turn.
TEST(StrongSearch, MovesAndLinesAreLegalInRandomPositions) {
  std::mt19937 random(20261214);
  Orv e(strongSettings(20000));
  LastReport report;
  e.listener = &report;
  e.setPost(true);
  int searched = 0;
  for (int game = 0; game < 30; ++game) {
    Chessboard& b = board();
    b.reset();
    for (int ply = 0; ply < 120; ++ply) {
      std::vector<Move*> moves = b.legalMoves();
      if (moves.empty() || b.isDrawByInsufMat()) break;
      if (ply % 12 == 5) {
        SCOPED_TRACE("game " + std::to_string(game) + " ply " + std::to_string(ply));
        e.nodeLimit = 3000 + static_cast<int64_t>(random() % 3000);
        // A search cut inside its first iteration reports no line.
        report.line.clear();
        e.set(b, Orv::MAX_DEPTH);
        e.run();
        ++searched;
        ASSERT_TRUE(e.done.load());
        ASSERT_NE(e.bestSoFar, nullptr);
        EXPECT_TRUE(isLegalHere(b, e.bestSoFar));
        int made = 0;
        for (Move* m : report.line) {
          if (!isLegalHere(b, m)) {
            ADD_FAILURE() << "illegal move " << coordinateText(*m) << " at ply " << made << " of the line";
            break;
          }
          ASSERT_TRUE(b.doMove(m));
          ++made;
        }
        for (int i = 0; i < made; ++i) b.undoMove();
      }
      ASSERT_TRUE(b.doMove(moves[random() % moves.size()]));
    }
  }
  EXPECT_GE(searched, 200);
}

// --- bench signature -------------------------------------------------------

std::map<std::string, long long> signature() { return testing::readSignature("tests/strong/strong_bench_signature.txt"); }

long long benchNodes(int depth, EvaluatorKind evaluation = EvaluatorKind::Strong) {
  Chessboard b(".");
  Settings s = strongSettings();
  s.strongEval = evaluation;
  Orv e(s);
  e.setPost(false);
  return runBench(e, b, depth).nodes;
}

TEST(StrongSearch, BenchSignatureMatchesTheCheckedInNumbers) {
  auto numbers = signature();
  ASSERT_TRUE(numbers.count("test-depth") && numbers.count("test-nodes"));
  EXPECT_EQ(benchNodes(static_cast<int>(numbers["test-depth"])), numbers["test-nodes"])
      << "update tests/strong/strong_bench_signature.txt only for an intended change of the strong search";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  ASSERT_TRUE(numbers.count("default-depth") && numbers.count("default-nodes"));
  EXPECT_EQ(benchNodes(static_cast<int>(numbers["default-depth"])), numbers["default-nodes"])
      << "update tests/strong/strong_bench_signature.txt only for an intended change of the strong search";
#endif
}

// Over the classic evaluation the strong search is the one it was before it
// had its own (with the staged move picker's ordering): the bench gives the
// signature of that search.
TEST(StrongSearch, OverTheClassicEvaluationItKeepsItsFormerSignature) {
  EXPECT_EQ(benchNodes(6, EvaluatorKind::Classic), 60351);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  EXPECT_EQ(benchNodes(10, EvaluatorKind::Classic), 712498);
#endif
}

// --- the table from move to move --------------------------------------------

// The strong search keeps its records: the same position searched again
// by the same engine costs fewer nodes; a cleared engine (a new game)
// searches exactly as a fresh one.
TEST(StrongSearch, TableKeepsRecordsUntilANewGame) {
  const char* const fen = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";
  Orv e(strongSettings());
  e.setPost(false);
  Chessboard& b = boardAt(fen);
  e.set(b, 9);
  e.run();
  const int64_t first = e.searchedNodes();
  e.set(b, 9);
  e.run();
  const int64_t again = e.searchedNodes();
  EXPECT_LT(again * 2, first) << "first " << first << ", again " << again;
  e.clearTable();
  e.set(b, 9);
  e.run();
  EXPECT_EQ(e.searchedNodes(), first);
}

// A classic search of the same engine object is the classic search still:
// choosing a search is a setting, not a change of engine.
TEST(StrongSearch, SwitchingBackGivesTheClassicSearch) {
  const char* const fen = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";
  Settings classic = strongSettings();
  classic.searchKind = SearchKind::Classic;
  Orv plain(classic);
  plain.setPost(false);
  plain.set(boardAt(fen), 5);
  plain.run();
  Orv e(strongSettings());
  e.setPost(false);
  e.set(boardAt(fen), 5);
  e.run();
  EXPECT_NE(e.searchedNodes(), plain.searchedNodes());
  // Each search holds the table memory only while it plays: the classic
  // table gave its memory to the strong one, and takes it back.
  EXPECT_LE(e.table.chained().getMod(), 2);  // the smallest table
  EXPECT_NE(e.tableMove(boardAt(fen)), nullptr);
  e.chooseSearch(SearchKind::Classic);
  e.set(boardAt(fen), 5);
  e.run();
  EXPECT_EQ(e.searchedNodes(), plain.searchedNodes());
  EXPECT_EQ(e.table.chained().getMod(), plain.table.chained().getMod());
  e.chooseSearch(SearchKind::Strong);
  EXPECT_EQ(e.tableMove(boardAt(fen)), nullptr) << "the strong table went";
  // A new size while the strong search is chosen: the classic table takes
  // it, the next strong search gives it back again.
  ASSERT_TRUE(e.resizeTable(100000));
  EXPECT_GT(e.table.chained().getMod(), 1);
  e.set(boardAt(fen), 3);
  e.run();
  EXPECT_LE(e.table.chained().getMod(), 2);  // the smallest table
}

// An engine made with the strong search chosen holds the strong table from
// the start: the classic one is never built at the settings' size.
TEST(StrongSearch, AnEngineMadeStrongBuildsNoClassicTable) {
  Settings classic = strongSettings(100000);
  classic.searchKind = SearchKind::Classic;
  Orv plain(classic);
  Orv e(strongSettings(100000));
  EXPECT_GT(plain.table.chained().getMod(), 2);
  EXPECT_LE(e.table.chained().getMod(), 2);  // the smallest table
}

// --- static exchange ----------------------------------------------------------

TEST(StaticExchange, WorkedExchanges) {
  struct Case {
    const char* fen;
    const char* move;
    int gain;
  };
  const Case cases[] = {
      // A free pawn; a pawn defended by a pawn (the knight is lost for it).
      {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 100},
      {"4k3/8/4p3/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", -200},
      // Queen takes a pawn defended by a pawn.
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -800},
      // Two attackers against one defender on a pawn: rook, then the
      // x-rayed rook behind it wins the pawn.
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
      // The bishop behind the pawn joins in after the pawn takes.
      {"3rk3/8/8/3n4/2P5/1B6/8/4K3 w - - 0 1", "c4d5", 300},
      // Knight takes a rook defended by a pawn: rook for knight.
      {"4k3/8/3p4/4r3/8/3N4/8/4K3 w - - 0 1", "d3e5", 200},
      // A quiet move onto a square a pawn attacks loses the piece.
      {"4k3/8/4p3/8/8/8/8/3NK3 w - - 0 1", "d1c3", 0},
      {"4k3/2p5/8/3N4/8/8/8/4K3 w - - 0 1", "d5b6", -300},
      // A king does not recapture onto a square the other king guards.
      {"8/8/8/8/8/3k4/3p4/3RK3 w - - 0 1", "d1d2", 100},
      // Promotion: the pawn becomes a queen on a safe square.
      {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Chessboard& b = boardAt(c.fen);
    Move* m = legalMove(b, c.move);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(staticExchange(b, *m), c.gain);
  }
}

// --- the clock ------------------------------------------------------------------

TEST(StrongTime, BudgetsFromWorkedClocks) {
  struct Case {
    ClockState clock;
    int32_t movenr;
    int32_t soft, hard;
  };
  const Case cases[] = {
      // 10 s + 0.1 s: a 25th of the clock (less the overhead) plus three quarters of the increment.
      {{10000, 10000, 0, 10000, 100}, 1, 9980 / 25 + 75, 9980 / 6 + 50},
      // Sudden death, 60 s left: no increment to spend.
      {{60000, 60000, 0, 300000, 0}, 41, 59980 / 25, 59980 / 25 * 4},
      // 40 moves in 5 minutes, at move 21 (20 played): 20 left, the clock over 21.
      // The hard limit is a sixth of the clock here.
      {{150000, 150000, 40, 300000, 0}, 41, 149980 / 21, 149980 / 6},
      // An increment the clock no longer covers four times over is not spent ahead.
      {{300, 300, 0, 10000, 100}, 81, 280 / 25, 280 / 25 * 4},
      // A clock below the overhead still gives a budget of at least 1 ms.
      {{5, 5, 0, 10000, 0}, 81, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clock.orvsTime) + " ms, move " + std::to_string(c.movenr));
    const StrongBudget b = strongBudgetFor(c.clock, c.movenr);
    EXPECT_EQ(b.soft, c.soft);
    EXPECT_EQ(b.hard, c.hard);
    EXPECT_LE(b.soft, b.hard);
  }
}

}  // namespace
}  // namespace orv
