// What a search thread costs to make. A board keeps attack maps, slider
// rays and keys for every position a line may reach, and an engine an
// evaluation cache; a search uses a small part of either. Both are taken
// from the system as untouched zero pages, so making them writes next to
// nothing, and a pool of many helpers starts at once. Measured as the growth
// of the process's resident memory (/proc/self/status), which neither the
// machine's load nor its speed changes: a store that writes its arrays when
// made shows its whole size.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "eval/eval_cache.h"
#include "search/helper_pool.h"
#include "search/orv.h"
#include "search/settings.h"
#include "search_helpers.h"

namespace orv {
namespace {

// The process's resident memory in kB, -1 when it cannot be read.
[[maybe_unused]] long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The memory a copy of `t` writes, in kB: every cell of its tables and
// every move record, with a sixteenth on top for the allocator's rounding
// and headers (measured: 3.5 % over the bare count).
[[maybe_unused]] long moveTableKb(const MoveTable& t) {
  const long cells = 10L * 64 * 64 + 12L * 64 * 64 * 5;
  const long bytes = cells * static_cast<long>(sizeof(Move*)) + static_cast<long>(sizeof(MoveTable)) +
                     static_cast<long>(t.allMoves().size() * sizeof(Move));
  return (bytes + bytes / 16) / 1024 + 1;
}

TEST(HelperPool, MakingSearchStoresTouchesOnlyWhatTheyUse) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's allocator stands in for the system's and fills or maps memory its own way";
#else
  Chessboard& b = testing::sharedBoard();
  const Settings helperSettings = HelperPool::settingsFor(testing::quietSettings());
  const long tableKb = moveTableKb(b.movetable);
  ASSERT_GT(tableKb, 1000) << "the move tables are loaded";
  // Each case makes `made` objects and keeps them; the growth per object
  // must stay within the bound. Written whole, the cache is 5.6 MB, a board's
  // position arrays 5.3 MB (its two attack-map arrays 2.3 MB each).
  struct Case {
    const char* what;
    long boundKb;
    std::function<std::shared_ptr<void>()> make;
  };
  const Case cases[] = {
      {"evaluation cache", 64, [] { return std::make_shared<EvalCache>(); }},
      {"board over a copy of the move tables", tableKb + 256,
       [&b] { return std::make_shared<Chessboard>(b.movetable); }},
      // A helper: its board, and an engine whose per-ply rows, history and
      // pawn table (about 1.1 MB) are written when made.
      {"helper of a pool", tableKb + 3072,
       [&] {
         auto pool = std::make_shared<HelperPool>();
         EXPECT_TRUE(pool->resize(1, [&](int thread) { return Orv::makeHelper(b.movetable, helperSettings, thread); }));
         return pool;
       }},
      // A strong helper: its board, the strong search's ply stack and move
      // rows (about 0.65 MB) and its evaluation's pawn cache (about 1.4 MB),
      // no engine.
      {"strong helper of a pool", tableKb + 2560,
       [&] {
         auto pool = std::make_shared<HelperPool>();
         EXPECT_TRUE(pool->resize(1, [&](int thread) {
           return Orv::makeHelper(b.movetable, helperSettings, thread, SearchKind::Strong);
         }));
         return pool;
       }},
  };
  const int made = 8;
  // Everything made is kept to the end: memory freed by one case and served
  // again to the next would hide that case's writes.
  std::vector<std::shared_ptr<void>> kept;
  for (const Case& c : cases) {
    const long before = residentKb();
    ASSERT_GT(before, 0) << "/proc/self/status has no VmRSS line";
    for (int i = 0; i < made; ++i) kept.push_back(c.make());
    const long perObject = (residentKb() - before) / made;
    EXPECT_LE(perObject, c.boundKb) << c.what << ": resident memory per object, kB (move tables "
                                    << tableKb << " kB)";
  }
#endif
}

}  // namespace
}  // namespace orv
