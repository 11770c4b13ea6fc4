// The search cycle: a request's book switch holds for its own search only,
// and the move it hands back is always a legal move allowed at the root.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "search/orv.h"
#include "search/search_cycle.h"
#include "util/output.h"

namespace orv {
namespace {

struct Quiet {
  std::ostringstream out, err;
  Quiet() { setOutputStreams(&out, &err); }
  ~Quiet() { setOutputStreams(nullptr, nullptr); }
};

Settings bookSettings() {
  Settings s;
  s.hashsize = 20000;
  s.useBook = true;
  s.book = std::string(ORV_RUN_DIR) + "/book64d104.bin";
  return s;
}

Move* legalMove(Chessboard& cb, const std::string& text) {
  for (Move* m : cb.legalMoves())
    if (coordinateText(*m) == text) return m;
  return nullptr;
}

// An analysis takes no book move, and the settings' book is back for the
// next search: the switch is the request's, not the engine's.
TEST(SearchCycle, BookSwitchHoldsForOneSearch) {
  Quiet quiet;
  Orv engine(bookSettings());
  Chessboard cb(ORV_RUN_DIR);
  SearchCycle cycle(engine, cb);
  SearchRequest request;
  request.depth = 3;
  request.post = false;
  for (const bool allowed : {false, true, false}) {
    SCOPED_TRACE(allowed ? "book allowed" : "no book");
    request.bookAllowed = allowed;
    cycle.start(request);
    cycle.join();  // the book is looked at before any stop request
    EXPECT_EQ(engine.bookmove, allowed);
    EXPECT_TRUE(engine.conf.useBook);
    EXPECT_NE(cycle.checkedMove(), nullptr);
  }
}

// The engine's move stands only when the board has it and the root allows
// it; otherwise the first legal move the root allows.
TEST(SearchCycle, CheckedMoveIsLegalAndAllowedAtTheRoot) {
  Quiet quiet;
  Settings s;
  s.hashsize = 20000;
  s.useBook = false;
  Orv engine(s);
  Chessboard cb(ORV_RUN_DIR);
  Chessboard other(ORV_RUN_DIR);
  ASSERT_TRUE(other.setPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
  SearchCycle cycle(engine, cb);
  SearchRequest request;
  request.depth = 2;
  request.post = false;
  request.rootMoves = {legalMove(cb, "g1f3"), legalMove(cb, "d2d4")};
  ASSERT_NE(request.rootMoves[0], nullptr);
  ASSERT_NE(request.rootMoves[1], nullptr);
  cycle.start(request);
  cycle.join();
  const Move* searched = cycle.checkedMove();
  EXPECT_TRUE(searched == request.rootMoves[0] || searched == request.rootMoves[1]);

  // The engine's move replaced by hand: what a stale or failed search leaves.
  // The first allowed move in the board's own order.
  Move* firstAllowed = nullptr;
  for (Move* m : cb.legalMoves())
    if (m == request.rootMoves[0] || m == request.rootMoves[1]) {
      firstAllowed = m;
      break;
    }
  struct Case {
    const char* name;
    Move* engineMove;
    Move* expected;
  };
  const Case cases[] = {
      {"allowed", request.rootMoves[1], request.rootMoves[1]},
      {"legal, not allowed", legalMove(cb, "e2e4"), firstAllowed},
      {"none", nullptr, firstAllowed},
      {"of another position", legalMove(other, "a1a8"), firstAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.bestSoFar = c.engineMove;
    EXPECT_EQ(cycle.checkedMove(), c.expected);
  }
  // Without root moves every legal move is allowed.
  request.rootMoves.clear();
  cycle.start(request);
  cycle.join();
  engine.bestSoFar = legalMove(cb, "e2e4");
  EXPECT_EQ(cycle.checkedMove(), engine.bestSoFar);
  engine.bestSoFar = legalMove(other, "a1a8");
  EXPECT_EQ(cycle.checkedMove(), cb.legalMoves().front());
}

}  // namespace
}  // namespace orv
