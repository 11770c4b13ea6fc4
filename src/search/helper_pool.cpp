#include "search/helper_pool.h"

#include <new>
#include <thread>

#include "board/chessboard.h"
#include "search/orv.h"

namespace orv {

struct HelperPool::Helper {
  Chessboard board;
  Orv engine;
  std::thread thread;
  Helper(const MoveTable& moves, const Settings& settings, int index) : board(moves), engine(settings) {
    engine.isHelper = true;
    engine.helperIndex = index;
  }
};

HelperPool::HelperPool() = default;

HelperPool::~HelperPool() { stop(); }

void HelperPool::applyOverrides(Settings& s) {
  s.useBook = false;
  s.postThinking = false;
  s.hashsize = 1;
}

Settings HelperPool::settingsFor(const Settings& main) {
  Settings s = main;
  applyOverrides(s);
  return s;
}

bool HelperPool::resize(int n, const MoveTable& moves, const Settings& mainSettings) {
  if (n < size()) helpers.resize(static_cast<std::size_t>(n));
  if (n <= size()) return true;
  try {
    std::vector<std::unique_ptr<Helper>> grown;
    grown.reserve(static_cast<std::size_t>(n));
    const Settings settings = settingsFor(mainSettings);
    for (int i = size(); i < n; ++i)
      // Helper i is thread i + 1: the odd threads start one ply deeper.
      grown.push_back(std::make_unique<Helper>(moves, settings, i + 1));
    helpers.reserve(static_cast<std::size_t>(n));
    for (auto& h : grown) helpers.push_back(std::move(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void HelperPool::attach(const SearchTable& table) {
  for (auto& h : helpers) h->engine.table.attach(table);
}

void HelperPool::start(const Orv& main) {
  for (auto& hp : helpers) {
    Helper& h = *hp;
    Orv& e = h.engine;
    h.board.copyPositionFrom(*main.cb);
    e.cb = &h.board;
    e.table.attach(main.table);
    // Assigned in place: the copy reuses the helper's string storage.
    e.conf = main.conf;
    applyOverrides(e.conf);
    e.weights = main.weights;
    e.sort = main.sort;
    e.contempt = main.contempt;
    e.contemptBase = main.contemptBase;
    e.depthLimit = main.depthLimit;
    e.depthAsked = main.depthAsked;
    e.rootMoveCount = main.rootMoveCount;
    e.sharedStrongTable = main.strongPlays() ? main.sharedStrongTable : nullptr;
    for (int i = 0; i < main.rootMoveCount; ++i) e.rootMoves[i] = h.board.movetable.byId(main.rootMoves[i]->id);
    e.stop.store(false);
    e.publishedNodes.store(0, std::memory_order_relaxed);
    h.thread = std::thread([&e] { e.runHelper(); });
  }
}

void HelperPool::stop() {
  for (auto& h : helpers) h->engine.stop.store(true);
  for (auto& h : helpers)
    if (h->thread.joinable()) h->thread.join();
}

int64_t HelperPool::nodes() const {
  int64_t sum = 0;
  for (const auto& h : helpers) sum += h->engine.publishedNodes.load(std::memory_order_relaxed);
  return sum;
}

}  // namespace orv
