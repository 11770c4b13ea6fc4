// Weakened play and ranked root lines inside the engine: the level table,
// the draw among lines, the caps a level puts on a search, and that a ranked
// or weakened search leaves the engine as the next full search needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search/strength.h"
#include "search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::BoardSnapshot;
using testing::isLegalHere;
using testing::LineReports;
using testing::legalMove;
using testing::quietEngine;

constexpr float MATE = Orv::INFINITE;
const std::string MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The ladder climbs through both searches: classic levels first, each
// searching deeper and longer and choosing among fewer lines with a smaller
// error; then strong levels, each the strong search with more nodes and
// neither extra lines nor error. The ratings climb with the levels and all
// stay below the full engine's.
TEST(StrengthLevels, TheLadderClimbs) {
  ASSERT_GT(FIRST_STRONG_LEVEL, 0);
  ASSERT_LT(FIRST_STRONG_LEVEL, FULL_STRENGTH);
  for (int i = 0; i < FULL_STRENGTH; ++i) {
    SCOPED_TRACE(i);
    const StrengthLevel& l = STRENGTH_LEVELS[static_cast<std::size_t>(i)];
    EXPECT_EQ(l.search, i < FIRST_STRONG_LEVEL ? SearchKind::Classic : SearchKind::Strong);
    EXPECT_GT(l.nodes, 0);
    EXPECT_LT(l.elo, FULL_STRENGTH_ELO);
    if (l.search == SearchKind::Classic) {
      EXPECT_GE(l.depth, 2);
      EXPECT_LE(l.depth, Orv::MAX_DEPTH);
      EXPECT_GE(l.lines, 2);
      EXPECT_LE(l.lines, Orv::MAX_LINES);
      EXPECT_GT(l.error, 0.0f);
    } else {
      EXPECT_EQ(l.depth, 0);
      EXPECT_EQ(l.lines, 1);
      EXPECT_EQ(l.error, 0.0f);
    }
    if (i == 0) continue;
    const StrengthLevel& below = STRENGTH_LEVELS[static_cast<std::size_t>(i - 1)];
    EXPECT_GT(l.elo, below.elo);
    if (l.search != below.search) continue;
    EXPECT_GT(l.nodes, below.nodes);
    if (l.search == SearchKind::Strong) continue;
    EXPECT_GE(l.depth, below.depth);
    EXPECT_LE(l.lines, below.lines);
    EXPECT_LT(l.error, below.error);
  }
}

// Every UCI_Elo from below the ladder to above the full engine names a level
// at least as strong as the Elo below it, and the top of the range is the
// full engine.
TEST(StrengthLevels, EloClimbsToTheFullEngine) {
  int previous = 0;
  for (int64_t elo = MIN_ELO - 200; elo <= MAX_ELO + 200; ++elo) {
    const int level = levelForElo(elo);
    ASSERT_GE(level, previous) << elo;
    if (level < FULL_STRENGTH) {
      EXPECT_LE(STRENGTH_LEVELS[static_cast<std::size_t>(level)].elo, std::max<int64_t>(elo, MIN_ELO));
    }
    previous = level;
  }
  EXPECT_EQ(MAX_ELO, FULL_STRENGTH_ELO);
  EXPECT_EQ(levelForElo(MAX_ELO), FULL_STRENGTH);
  EXPECT_LT(levelForElo(MAX_ELO - 1), FULL_STRENGTH);
  EXPECT_EQ(weakenedLevel(FULL_STRENGTH), nullptr);
  EXPECT_EQ(weakenedLevel(0), &STRENGTH_LEVELS[0]);
}

// Which search plays: a level's own, whichever is chosen; at full strength
// the chosen one (the strong one in UCI, the classic one in xboard).
TEST(StrengthLevels, EachLevelPlaysItsOwnSearch) {
  for (const SearchKind chosen : {SearchKind::Classic, SearchKind::Strong}) {
    Settings s = testing::quietSettings();
    s.searchKind = chosen;
    Orv e(s);
    for (int level = 0; level <= FULL_STRENGTH; ++level) {
      SCOPED_TRACE(level);
      e.setStrengthLevel(level);
      const SearchKind expected =
          level == FULL_STRENGTH ? chosen : STRENGTH_LEVELS[static_cast<std::size_t>(level)].search;
      EXPECT_EQ(e.playingSearch(), expected);
      // Only a strong level cuts the strong search, at its nodes.
      const SearchLimits limits = e.searchLimits();
      EXPECT_EQ(limits.nodes, expected == SearchKind::Strong && level < FULL_STRENGTH
                                  ? STRENGTH_LEVELS[static_cast<std::size_t>(level)].nodes
                                  : 0);
      EXPECT_FALSE(limits.depth.has_value());
    }
  }
}

// A strong level is the full strong search, only cut: at the node count of
// a level the full engine asked for that many nodes plays the same move
// after the same search; and the top level is the full engine itself.
TEST(StrengthLevels, AStrongLevelIsTheStrongSearchCut) {
  const std::string fens[] = {MIDDLEGAME, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
  for (const int level : {FIRST_STRONG_LEVEL, FIRST_STRONG_LEVEL + 2}) {
    for (const std::string& fen : fens) {
      SCOPED_TRACE(std::to_string(level) + " " + fen);
      const int64_t nodes = STRENGTH_LEVELS[static_cast<std::size_t>(level)].nodes;
      auto run = [&](int strength, int64_t nodeLimit) {
        Settings s = testing::quietSettings(20000);
        s.searchKind = SearchKind::Strong;
        auto e = std::make_unique<Orv>(s);
        e->setPost(false);
        e->setStrengthLevel(strength);
        e->nodeLimit = nodeLimit;
        testing::search(*e, boardAt(fen), Orv::MAX_DEPTH);
        return std::pair{coordinateText(*e->bestSoFar), e->searchedNodes()};
      };
      const auto weak = run(level, 0);
      EXPECT_EQ(weak, run(FULL_STRENGTH, nodes));
      EXPECT_LE(weak.second, nodes);
      // A caller's smaller node limit stands.
      EXPECT_LE(run(level, nodes / 2).second, nodes / 2);
    }
  }
}

TEST(StrengthLevels, EloNamesTheStrongestLevelAtOrBelowIt) {
  struct Case {
    int64_t elo;
    int level;
  };
  const Case cases[] = {
      {-100000, 0},
      {MIN_ELO, 0},
      {STRENGTH_LEVELS[1].elo - 1, 0},
      {STRENGTH_LEVELS[1].elo, 1},
      {STRENGTH_LEVELS[10].elo + 1, 10},
      {STRENGTH_LEVELS[19].elo, 19},
      {FULL_STRENGTH_ELO - 1, 19},
      {FULL_STRENGTH_ELO, FULL_STRENGTH},
      {1000000, FULL_STRENGTH},
  };
  for (const Case& c : cases) EXPECT_EQ(levelForElo(c.elo), c.level) << c.elo;
}

TEST(StrengthLevels, TheDrawAmongLines) {
  struct Case {
    const char* name;
    std::vector<float> scores;
    float error;
    std::vector<int> possible;  // lines that may be drawn
    std::vector<int> frequent;  // lines drawn at least a quarter of the time
  };
  const Case cases[] = {
      {"no error: the best line", {0.3f, 0.29f, 0.1f}, 0.0f, {0}, {0}},
      {"a tie keeps the better line", {0.5f, 0.5f}, 0.0f, {0}, {0}},
      {"close lines are both played", {0.5f, 0.4f, -3.0f}, 2.0f, {0, 1}, {0, 1}},
      {"a line beyond the error never", {1.0f, -1.5f}, 2.0f, {0}, {0}},
      {"a seen mate is always played", {MATE, 8.0f, 7.9f}, 100.0f, {0}, {0}},
      {"a mated line never, whatever the error", {-2.0f, -MATE}, 100.0f, {0}, {0}},
      {"all mated: the first", {-MATE, -MATE}, 100.0f, {0}, {0}},
      {"one line", {0.0f}, 5.0f, {0}, {0}},
  };
  std::mt19937 generator(12345);
  constexpr int DRAWS = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<int, int> drawn;
    for (int i = 0; i < DRAWS; ++i) ++drawn[chooseLine(c.scores, c.error, generator)];
    for (const auto& [line, count] : drawn)
      EXPECT_NE(std::find(c.possible.begin(), c.possible.end(), line), c.possible.end()) << "line " << line;
    for (int line : c.frequent) EXPECT_GE(drawn[line], DRAWS / 4) << "line " << line;
  }
  EXPECT_EQ(chooseLine({}, 1.0f, generator), 0);
}

// Each level stops at its depth and its node count, even where a full
// search would go on (a busy middlegame, depth 20 asked), and plays a legal
// move of the position.
TEST(StrengthLevels, ALevelKeepsToItsCaps) {
  for (int level : {0, 4, FIRST_STRONG_LEVEL - 1, FIRST_STRONG_LEVEL, FULL_STRENGTH - 1}) {
    SCOPED_TRACE(level);
    const StrengthLevel& l = STRENGTH_LEVELS[static_cast<std::size_t>(level)];
    auto e = quietEngine(20000);
    e->setStrengthLevel(level);
    Chessboard& b = boardAt(MIDDLEGAME);
    const BoardSnapshot before(b);
    int deepest = 0;
    e->afterIteration = [&](int depth) { deepest = std::max(deepest, depth); };
    testing::search(*e, b, Orv::MAX_DEPTH);
    before.expectSame(b);
    EXPECT_GE(deepest, 2);
    if (l.depth > 0) {
      EXPECT_LE(deepest, l.depth);
    }
    EXPECT_EQ(e->playingSearch(), l.search);
    EXPECT_LE(e->searchedNodes(), l.nodes);
    EXPECT_TRUE(isLegalHere(b, e->bestSoFar));
    // The caps were the search's, not the engine's.
    EXPECT_EQ(e->nodeLimit, 0);
    EXPECT_EQ(e->depthLimit, Orv::MAX_DEPTH);
  }
}

// With the same seed a level plays the same moves; over a handful of
// positions the weakest level does not always play its own best line.
TEST(StrengthLevels, TheWeakestLevelDoesNotAlwaysPlayItsBestLine) {
  const std::string fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
      "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
      "2r2rk1/pp1q1ppp/2n1pn2/3p4/3P4/2NBPN2/PP1Q1PPP/2R2RK1 w - - 0 14",
      "8/5pk1/6p1/8/3R4/6P1/5PK1/2r5 w - - 0 40",
  };
  // The moves played with `seed`, and each search's last line 1.
  auto choices = [&](uint32_t seed, std::vector<std::string>& moves, std::vector<std::string>& bestLines) {
    auto e = quietEngine(20000);
    LineReports reports;
    e->listener = &reports;
    e->setPost(true);
    e->setStrengthLevel(0);
    e->levelGenerator.seed(seed);
    for (const std::string& fen : fens) {
      Chessboard& b = boardAt(fen);
      reports.lines.clear();
      testing::search(*e, b, Orv::MAX_DEPTH);
      EXPECT_TRUE(isLegalHere(b, e->bestSoFar)) << fen;
      moves.push_back(coordinateText(*e->bestSoFar));
      // One line is shown, as the single-line search shows it.
      ASSERT_FALSE(reports.lines.empty());
      for (const auto& r : reports.lines) EXPECT_EQ(r.line, 0);
      bestLines.push_back(coordinateText(*reports.lines.back().moves.front()));
    }
  };
  std::vector<std::string> first, best, again, bestAgain;
  choices(2024, first, best);
  choices(2024, again, bestAgain);
  EXPECT_EQ(again, first);
  int other = 0;
  for (std::size_t i = 0; i < first.size(); ++i) other += first[i] != best[i];
  EXPECT_GT(other, 0);
  EXPECT_LT(other, static_cast<int>(first.size()) + 1);
}

// Root moves that name no legal move of the position (here a pawn's e2-e4
// where a bishop stands on e2) restrict nothing: every search, single-line
// or ranked, classic or strong, searches all moves and plays a legal one.
TEST(RankedLines, RootMovesNamingNoLegalMoveRestrictNothing) {
  struct Case {
    const char* name;
    SearchKind search;
    int lines;
  };
  const Case cases[] = {
      {"classic, one line", SearchKind::Classic, 1},
      {"classic, three lines", SearchKind::Classic, 3},
      {"strong, one line", SearchKind::Strong, 1},
      {"strong, three lines", SearchKind::Strong, 3},
  };
  Move* pawnMove = legalMove(boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), "e2e4");
  ASSERT_NE(pawnMove, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = testing::quietSettings(20000);
    s.searchKind = c.search;
    Orv e(s);
    e.setPost(false);
    e.multiPV = c.lines;
    Chessboard& b = boardAt(MIDDLEGAME);
    ASSERT_FALSE(isLegalHere(b, pawnMove));
    e.rootMoveCount = 1;
    e.rootMoves[0] = pawnMove;
    testing::search(e, b, 3);
    ASSERT_NE(e.bestSoFar, nullptr);
    EXPECT_TRUE(isLegalHere(b, e.bestSoFar));
  }
}

// A ranked search with root moves given keeps to them, ranks no more lines
// than there are, and hands the engine back with the caller's root moves:
// the next full search is a single-line search over them.
TEST(RankedLines, RootMovesAndTheEngineAfterwards) {
  auto e = quietEngine(20000);
  LineReports reports;
  e->listener = &reports;
  e->setPost(true);
  Chessboard& b = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const std::vector<std::string> allowed = {"a2a3", "e2e4", "g1f3"};
  e->rootMoveCount = 0;
  for (const std::string& m : allowed) e->rootMoves[static_cast<std::size_t>(e->rootMoveCount++)] = legalMove(b, m);
  e->multiPV = 8;
  testing::search(*e, b, 4);
  std::map<int, std::vector<std::string>> byDepth;
  for (const auto& r : reports.lines) {
    ASSERT_FALSE(r.moves.empty());
    byDepth[r.depth].push_back(coordinateText(*r.moves.front()));
    EXPECT_EQ(r.line, static_cast<int>(byDepth[r.depth].size())) << "lines come numbered in order";
  }
  ASSERT_EQ(byDepth.size(), 3u);
  for (auto& [depth, firsts] : byDepth) {
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, (std::vector<std::string>{"a2a3", "e2e4", "g1f3"})) << depth;
  }
  EXPECT_EQ(e->rootMoveCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(coordinateText(*e->rootMoves[static_cast<std::size_t>(i)]), allowed[static_cast<std::size_t>(i)]);

  e->multiPV = 1;
  reports.lines.clear();
  testing::search(*e, b, 4);
  ASSERT_EQ(reports.lines.size(), 3u);
  for (const auto& r : reports.lines) EXPECT_EQ(r.line, 0);
  const std::string played = coordinateText(*e->bestSoFar);
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), played), allowed.end()) << played;
}

}  // namespace
}  // namespace orv
