// Behaviours of the classic engine's ranked lines, weakened levels and
// weight choice that a user sees: mated root lines, the root's record after
// a ranking, a level under a node limit, and the engine's own weights after
// the tuned ones have played.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "eval/weight_file.h"
#include "search/strength.h"
#include "search_helpers.h"
#include "support/engine_process.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::LineReports;
using testing::BoardSnapshot;
using testing::isLegalHere;
using testing::quietEngine;
using testing::quietSettings;

constexpr float MATE = Orv::INFINITE;
const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A move in coordinates, "none" for null.
std::string nameOf(const Move* m) { return m != nullptr ? coordinateText(*m) : "none"; }

// Whether playing `moves` from the board's position ends in checkmate.
bool endsInMate(Chessboard& b, const std::vector<Move*>& moves) {
  int made = 0;
  for (Move* m : moves) {
    if (!isLegalHere(b, m) || !b.doMove(m)) break;
    ++made;
  }
  const bool mate = made == static_cast<int>(moves.size()) && b.checkMate() == 1;
  for (int i = 0; i < made; ++i) b.undoMove();
  return mate;
}

// --- ranked lines ----------------------------------------------------------

// Black, back-rank weak, can answer Re8 only by a pawn move that gives the
// king air (or by Kg8, which leaves f7 free); the queen-side pawn moves walk
// into the mate. Once the sound moves are ranked, each later line is a
// search over moves that are all mated: it must still name a move of its
// own (not repeat the line before it) with the mate score, and show the
// mate. In the second position every move is mated, line 1 included.
TEST(ClassicPins, AMatedLineNamesItsOwnMoveAndTheMate) {
  struct Case {
    const char* name;
    const char* fen;
    int lines;
    std::set<std::string> mated;  // the root moves that lose to a mate
  };
  const Case cases[] = {
      {"two of seven moves mated", "7k/p5pp/8/8/8/8/8/K3R3 b - - 0 1", 7, {"a7a6", "a7a5"}},
      {"every move mated", "7k/p4Q2/6K1/8/8/8/8/8 b - - 0 1", 3, {"a7a6", "a7a5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = quietEngine(20000);
    LineReports reports;
    e->listener = &reports;
    e->setPost(true);
    e->multiPV = c.lines;
    Chessboard& b = boardAt(c.fen);
    const BoardSnapshot before(b);
    testing::search(*e, b, 4);
    before.expectSame(b);
    ASSERT_FALSE(reports.lines.empty());
    const std::vector<LineReports::Line> last = reports.last();
    const int legal = static_cast<int>(b.legalMoves().size());
    ASSERT_EQ(static_cast<int>(last.size()), std::min(c.lines, legal));
    std::set<std::string> named, matedNamed;
    for (std::size_t k = 0; k < last.size(); ++k) {
      const LineReports::Line& l = last[k];
      SCOPED_TRACE("line " + std::to_string(k + 1));
      EXPECT_EQ(l.line, static_cast<int>(k) + 1);
      ASSERT_FALSE(l.moves.empty());
      const std::string first = coordinateText(*l.moves.front());
      EXPECT_TRUE(named.insert(first).second) << first << " named by two lines";
      const bool mated = c.mated.count(first) > 0;
      EXPECT_EQ(l.score == -MATE, mated) << first << " scores " << l.score;
      if (mated) {
        matedNamed.insert(first);
        EXPECT_TRUE(endsInMate(b, l.moves)) << first << ": the line stops before the mate";
      } else {
        EXPECT_GT(l.score, -MATE);
      }
      // Mated lines come last.
      if (k > 0 && last[k - 1].score == -MATE) {
        EXPECT_EQ(l.score, -MATE);
      }
    }
    EXPECT_EQ(matedNamed, c.mated);
    // The move played is line 1's.
    EXPECT_EQ(nameOf(e->bestSoFar), nameOf(last.front().moves.front()));
  }
}

// After each ranked iteration the root's table record names line 1's move,
// whichever line was searched last: the next iteration tries it first, and
// the line read back from the table after the search starts with it. The
// node counts pin the whole ranked search (each line's window, the order
// of lines, what the next iteration is handed); one thread, a fresh engine.
TEST(ClassicPins, RankedSearchNodeCountsAndTheRootRecord) {
  struct Case {
    const char* fen;
    int lines;
    int depth;
    int64_t nodes;
  };
  const Case cases[] = {
      {START, 3, 5, 54818},
      {MIDDLEGAME, 4, 4, 121938},
      {"7k/p5pp/8/8/8/8/8/K3R3 b - - 0 1", 7, 5, 14347},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + ", " + std::to_string(c.lines) + " lines");
    auto e = quietEngine(20000);
    LineReports reports;
    e->listener = &reports;
    e->setPost(true);
    e->multiPV = c.lines;
    Chessboard& b = boardAt(c.fen);
    testing::search(*e, b, c.depth);
    const std::vector<LineReports::Line> last = reports.last();
    ASSERT_EQ(static_cast<int>(last.size()), c.lines);
    EXPECT_EQ(last.front().depth, c.depth);
    const std::string lineOne = nameOf(last.front().moves.front());
    EXPECT_EQ(nameOf(e->bestSoFar), lineOne);
    EXPECT_EQ(nameOf(e->tableMove(b)), lineOne) << "the root's record";
    const std::span<Move* const> pv = e->bestline();
    EXPECT_EQ(nameOf(pv.empty() ? nullptr : pv.front()), lineOne) << "the line read back from the table";
    EXPECT_EQ(e->searchedNodes(), c.nodes);
  }
}

// --- a weakened level under a node limit ----------------------------------

// A level caps the nodes of every move; a GUI's own node limit below that
// cap is the one that holds (one thread stops at exactly it), and one above
// it leaves the level's cap. Either way the caller's limit is handed back.
TEST(ClassicPins, ALevelUnderANodeLimitSearchesAtMostIt) {
  struct Case {
    int level;
    int64_t limit;
    int64_t nodes;  // searched: the lower of the limit and the level's cap
  };
  const Case cases[] = {
      {0, 1500, 1500},
      {4, STRENGTH_LEVELS[4].nodes - 1, STRENGTH_LEVELS[4].nodes - 1},
      {FIRST_STRONG_LEVEL - 1, 50000, 50000},
      {19, 200000, 200000},
      {FIRST_STRONG_LEVEL, STRENGTH_LEVELS[FIRST_STRONG_LEVEL].nodes + 5000, STRENGTH_LEVELS[FIRST_STRONG_LEVEL].nodes},
      {4, STRENGTH_LEVELS[4].nodes + 10000, STRENGTH_LEVELS[4].nodes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", limit " + std::to_string(c.limit));
    auto e = quietEngine(20000);
    e->setStrengthLevel(c.level);
    e->nodeLimit = c.limit;
    e->levelGenerator.seed(7);
    Chessboard& b = boardAt(MIDDLEGAME);
    testing::search(*e, b, Orv::MAX_DEPTH);
    EXPECT_EQ(e->searchedNodes(), c.nodes);
    EXPECT_TRUE(isLegalHere(b, e->bestSoFar));
    EXPECT_EQ(e->nodeLimit, c.limit);
  }
}

// The same through UCI, with the level named either way: no line the
// engine reports counts more nodes than `go nodes` allowed when that is
// below the level's cap, nor more than the cap when the limit is above it.
TEST(ClassicPins, UciGoNodesHoldsAtAWeakenedLevel) {
  struct Case {
    std::vector<std::string> options;
    int64_t goNodes;
    int64_t most;
  };
  const Case cases[] = {
      {{"Skill Level value 10"}, 5000, 5000},
      {{"UCI_LimitStrength value true", "UCI_Elo value 1500"}, 7000, 7000},
      {{"Skill Level value 0"}, 100000, STRENGTH_LEVELS[0].nodes},
  };
  test::EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, nullptr, 20000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back() + ", go nodes " + std::to_string(c.goNodes));
    p.send("ucinewgame");
    for (const std::string& o : c.options) p.send("setoption name " + o);
    p.send(std::string("position fen ") + MIDDLEGAME);
    p.send("go nodes " + std::to_string(c.goNodes));
    std::vector<std::string> seen;
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }, &seen, 30000));
    int reports = 0;
    for (const std::string& l : seen) {
      const std::size_t at = l.find(" nodes ");
      if (l.rfind("info ", 0) != 0 || at == std::string::npos) continue;
      ++reports;
      EXPECT_LE(std::stoll(l.substr(at + 7)), c.most) << l;
    }
    EXPECT_GT(reports, 0);
    // Back to full strength for the next case.
    p.send("setoption name UCI_LimitStrength value false");
    p.send("setoption name Skill Level value 20");
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(10000), 0);
}

// --- the engine's own weights after the tuned ones ---------------------------

bool sameWeights(const EvalWeights& a, const EvalWeights& b) {
  for (const WeightField& f : WEIGHT_FIELDS)
    if (std::bit_cast<uint32_t>(a.*f.member) != std::bit_cast<uint32_t>(b.*f.member)) return false;
  return true;
}

// Several searches with the tuned weights in a row (the strong search with
// weights=auto, or any search with weights=tuned), then one that plays the
// engine's own weights: a classic search, a weakened level, or the choice
// "original". That search must be the one a fresh engine with the engine's
// own weights searches: the same weights, move, score and nodes.
TEST(ClassicPins, TheOwnWeightsPlayAgainAfterSeveralTunedSearches) {
  enum class Then { Classic, Weakened, Original };
  struct Case {
    const char* name;
    SearchKind search;
    WeightsChoice choice;
    int tunedSearches;
    Then then;
  };
  const Case cases[] = {
      {"one strong search, then classic", SearchKind::Strong, WeightsChoice::Auto, 1, Then::Classic},
      {"two strong searches, then classic", SearchKind::Strong, WeightsChoice::Auto, 2, Then::Classic},
      {"four strong searches, then classic", SearchKind::Strong, WeightsChoice::Auto, 4, Then::Classic},
      {"three strong searches, then a classic level", SearchKind::Strong, WeightsChoice::Auto, 3, Then::Weakened},
      {"three tuned classic searches, then original", SearchKind::Classic, WeightsChoice::Tuned, 3, Then::Original},
  };
  // The engine's own weights (set by a caller) and a tuned vector, both
  // far from the defaults.
  EvalWeights own;
  own.KINGSC = 0.75f;
  own.TURN = 0.125f;
  EvalWeights tuned;
  tuned.TURN = 3.0f;
  tuned.KINGSC = 2.0f;
  const char* const fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  constexpr int DEPTH = 5;

  // The search after the tuned ones.
  auto searchWithOwn = [&](Orv& e, Then then) {
    e.levelGenerator.seed(11);
    if (then == Then::Weakened) e.setStrengthLevel(FIRST_STRONG_LEVEL - 1);
    testing::search(e, boardAt(fen), DEPTH);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = quietSettings(20000);
    s.searchKind = c.search;
    s.weightsChoice = c.choice;
    Orv e(s);
    e.setPost(false);
    e.tunedWeights = tuned;
    e.weights = own;
    for (int i = 0; i < c.tunedSearches; ++i) {
      testing::search(e, boardAt(fen), 4);
      ASSERT_TRUE(sameWeights(e.weightsInUse(), tuned)) << "search " << i + 1 << " played without the tuned weights";
    }
    switch (c.then) {
      case Then::Classic: e.chooseSearch(SearchKind::Classic); break;
      case Then::Weakened: break;
      case Then::Original: e.conf.weightsChoice = WeightsChoice::Original; break;
    }
    // The reference: a fresh engine with the own weights, holding the
    // killers the tuned classic searches left (they live from move to move).
    Orv fresh(quietSettings(20000));
    fresh.setPost(false);
    fresh.weights = own;
    fresh.killermoves = e.killermoves;
    searchWithOwn(fresh, c.then);

    searchWithOwn(e, c.then);
    EXPECT_TRUE(sameWeights(e.weights, own));
    EXPECT_TRUE(sameWeights(e.weightsInUse(), own));
    EXPECT_EQ(nameOf(e.bestSoFar), nameOf(fresh.bestSoFar));
    EXPECT_EQ(e.poseval, fresh.poseval);
    EXPECT_EQ(e.searchedNodes(), fresh.searchedNodes());
  }
}

}  // namespace
}  // namespace orv
