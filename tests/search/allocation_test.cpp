// Heap allocations during a search. This file replaces the global operator
// new of the test binary with a counting one; counting is off except inside
// the measured searches.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "search_helpers.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace orv {
namespace {

using testing::boardAt;
using testing::quietEngine;

long countedSearch(Orv& e, Chessboard& b, int depth) {
  e.set(b, depth);
  allocations = 0;
  counting = true;
  e.run();
  counting = false;
  return allocations.load();
}

TEST(Allocation, NoneDuringASearchWithinThePool) {
  auto e = quietEngine();
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const char* fen : fens) {
    Chessboard& b = boardAt(fen);
    EXPECT_EQ(countedSearch(*e, b, 5), 0) << fen;
    EXPECT_EQ(e->table.records().extraAllocated(), 0u);
  }
}

// Ranking several root lines, and the weakened levels' draw among them,
// allocate nothing either.
TEST(Allocation, NoneDuringRankedOrWeakenedSearches) {
  struct Case {
    const char* name;
    int multiPV, level;
  };
  const Case cases[] = {{"three lines", 3, FULL_STRENGTH}, {"level 0", 1, 0}, {"the top classic level with four lines", 4, FIRST_STRONG_LEVEL - 1}};
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  for (const Case& c : cases) {
    auto e = quietEngine();
    e->multiPV = c.multiPV;
    e->setStrengthLevel(c.level);
    Chessboard& b = boardAt(fen);
    EXPECT_EQ(countedSearch(*e, b, 4), 0) << c.name;
  }
}

TEST(Allocation, EntriesPastThePoolAreReused) {
  auto e = quietEngine(50);  // a pool far too small for these searches
  Chessboard& big = boardAt("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  const long first = countedSearch(*e, big, 5);
  EXPECT_GT(first, 0);
  const std::size_t records = e->table.records().extraAllocated();
  EXPECT_EQ(records, e->table.records().extraInUse());
  // A smaller search later allocates nothing: it reuses the records and
  // table entries of the first.
  Chessboard& small = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(countedSearch(*e, small, 4), 0);
  EXPECT_LT(e->table.records().extraInUse(), records);
  EXPECT_EQ(e->table.records().extraAllocated(), records);
  // The same big search again needs no more than the records it has.
  Chessboard& again = boardAt("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  countedSearch(*e, again, 5);
  std::size_t most = records > e->table.records().extraInUse() ? records : e->table.records().extraInUse();
  EXPECT_EQ(e->table.records().extraAllocated(), most);
}

}  // namespace
}  // namespace orv
