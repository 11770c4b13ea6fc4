#include "search/search_cycle.h"

#include <algorithm>
#include <utility>

namespace orv {

void SearchCycle::start(const SearchRequest& r) {
  timer_.reset();
  deadline_ = r.deadlineMs;
  // set() clears stop and done before the thread exists, so a stop request
  // made right after the start cannot be overwritten by the engine starting up.
  orv.set(cb, r.depth);
  orv.depthAsked = r.askedDepth;
  if (r.clock) {
    const ClockState& c = *r.clock;
    orv.setTime(c.orvsTime, c.oppTime, c.time_moves, c.time_base, c.time_inc);
    orv.clock.moveOverhead = c.moveOverhead;
  } else {
    orv.timedGame = false;
  }
  orv.moveTimeLimit = r.moveTimeMs;
  if (r.nodeLimit) orv.nodeLimit = *r.nodeLimit;
  rootMoves_ = r.rootMoves;
  orv.rootMoveCount = 0;
  for (Move* m : rootMoves_)
    if (orv.rootMoveCount < Orv::MAX_MOVES) orv.rootMoves[static_cast<std::size_t>(orv.rootMoveCount++)] = m;
  restoreBook_ = !r.bookAllowed && orv.conf.useBook;
  if (restoreBook_) orv.conf.useBook = false;
  orv.setPost(r.post);
  thread_ = std::thread([this] { orv.run(); });
}

void SearchCycle::join() {
  if (!thread_.joinable()) return;
  orv.stop = true;
  thread_.join();
  if (restoreBook_) orv.conf.useBook = true;
  restoreBook_ = false;
}

bool SearchCycle::allowedAtRoot(const Move* m) const {
  return rootMoves_.empty() || std::find(rootMoves_.begin(), rootMoves_.end(), m) != rootMoves_.end();
}

Move* SearchCycle::checkedMove() const {
  // A stale move of an earlier search can be left when this one chose none;
  // the board's own instance is the test, not the squares.
  const std::vector<Move*> legal = cb.legalMoves();
  for (Move* m : legal)
    if (m == orv.bestSoFar && allowedAtRoot(m)) return m;
  for (Move* m : legal)
    if (allowedAtRoot(m)) return m;
  return nullptr;
}

}  // namespace orv
