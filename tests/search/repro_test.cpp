// Reproducibility: a search depends only on its position and on the state
// the design says a search keeps (the killer table), never on what earlier
// searches left in the shared moves. And two depth-6 node counts, the first
// depth at which the null move and late-move reductions act.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search_helpers.h"

namespace orv {
namespace {

using testing::quietEngine;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* ROOK_AND_QUEEN_CHECKS = "8/8/8/3k4/8/8/3r4/3KQ3 w - - 0 1";
constexpr const char* PROMOTION_RACE = "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1";

// Nodes (full and quiescence) of one search of fen to depth, the way the
// front end runs it.
int64_t nodesOf(Orv& e, Chessboard& b, const std::string& fen, int depth) {
  std::string error;
  EXPECT_TRUE(b.setPosition(fen, &error)) << fen << ": " << error;
  e.set(b, depth);
  e.run();
  EXPECT_TRUE(e.done.load());
  return e.nodes + e.qnodes;
}

// A fresh board (moves never touched by a search) and a fresh engine.
int64_t freshNodes(const std::string& fen, int depth) {
  Chessboard b(".");
  auto e = quietEngine();
  return nodesOf(*e, b, fen, depth);
}

TEST(Reproducibility, SameSearchFreshAndAfterOtherSearches) {
  struct Case {
    std::string fen;
    int depth;
  } cases[] = {
      {ROOK_AND_QUEEN_CHECKS, 6},
      {benchPositions()[9], 4},   // castling, en passant, promotions and pins
      {benchPositions()[13], 5},  // an open middlegame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const int64_t fresh = freshNodes(c.fen, c.depth);
    // The same board after other searches, with a new engine and with the
    // engine that ran them. That engine's killer table carries over by
    // design; emptied, nothing else may tell the searches apart.
    Chessboard b(".");
    auto e = quietEngine();
    for (const std::string& other : {benchPositions()[20], benchPositions()[17], benchPositions()[1]})
      nodesOf(*e, b, other, 4);
    auto other = quietEngine();
    EXPECT_EQ(nodesOf(*other, b, c.fen, c.depth), fresh);
    e->killermoves = KillerMoves{};
    EXPECT_EQ(nodesOf(*e, b, c.fen, c.depth), fresh);
  }
}

// The bench total does not depend on the order of its positions. One board
// and one engine search them all, as the bench does; the engine's killer
// table, which by design carries over from search to search, starts empty
// for each position, so only what the board's shared moves keep could tell
// one order from another.
TEST(Reproducibility, BenchTotalIndependentOfOrder) {
  std::vector<std::string> positions = benchPositions();
  auto total = [](const std::vector<std::string>& fens) {
    Chessboard b(".");
    auto e = quietEngine();
    int64_t sum = 0;
    for (const std::string& fen : fens) {
      e->killermoves = KillerMoves{};
      sum += nodesOf(*e, b, fen, 5);
    }
    return sum;
  };
  const int64_t forward = total(positions);
  std::reverse(positions.begin(), positions.end());
  EXPECT_EQ(total(positions), forward);
}

// The per-ply rows hold any position's moves and the null after them.
static_assert(Orv::MAX_MOVES > Chessboard::MAX_LEGAL_MOVES);

// Null move and late-move reductions first act at depth 6, deeper than the
// bench signature the tests compare; these counts pin them.
TEST(Reproducibility, DepthSixNodeCounts) {
  struct Case {
    const char* fen;
    int64_t nodes;
  } cases[] = {
      {START, 89712},
      {PROMOTION_RACE, 27292},
  };
  for (const auto& c : cases) EXPECT_EQ(freshNodes(c.fen, 6), c.nodes) << c.fen;
}

}  // namespace
}  // namespace orv
