// Transposition-table rules, the entry pool, killers and history.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "search/hash_value.h"
#include "search/history.h"
#include "search/killer_moves.h"
#include "search/search_table.h"
#include "search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::legalMove;
using testing::quietEngine;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(TranspositionTable, BothFormsAnswerAlikeThroughOneInterface) {
  // The same stores, probes, clear and form changes on the chained and the
  // shared form: the search sees no difference in what comes back.
  Chessboard& b = boardAt(START);
  MoveTable& moves = b.movetable;
  Move* e4 = legalMove(b, "e2e4");
  Move* d4 = legalMove(b, "d2d4");
  const int64_t key = b.getHashKey();
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "chained");
    SearchTable t(1000);
    ASSERT_TRUE(t.build(1000, shared));
    EXPECT_EQ(t.isShared(), shared);
    EXPECT_EQ(t.probe(key, moves, 0), nullptr);
    EXPECT_EQ(t.hashfull(), 0);
    t.store(key, e4, d4, 0.25f, 5, HashValue::PVNODE, nullptr, 0, 4);
    // A shallower result without a move does not replace the deeper one.
    t.store(key, nullptr, nullptr, -1.0f, 2, HashValue::ALPHANODE, t.probe(key, moves, 1), 3, 4);
    const HashValue* r = t.probe(key, moves, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->move, e4);
    EXPECT_EQ(r->nextBestMove, d4);
    EXPECT_EQ(r->score, 0.25f);
    EXPECT_EQ(r->depth, 5);
    EXPECT_EQ(r->nodetype, HashValue::PVNODE);
    EXPECT_EQ(t.probe(key + 1, moves, 0), nullptr);
    t.clear();
    EXPECT_EQ(t.probe(key, moves, SearchTable::SPARE_SLOT), nullptr);
    // Changing form empties the table and keeps its memory.
    t.store(key, e4, nullptr, 0.0f, 3, HashValue::BETANODE, nullptr, 0, 4);
    ASSERT_TRUE(t.build(1000, !shared));
    EXPECT_EQ(t.isShared(), !shared);
    EXPECT_EQ(t.probe(key, moves, 0), nullptr);
  }
  EXPECT_EQ(SearchTable::bytesFor(1000), Orv::tableBytes(1000));
}

// Page faults this thread has taken so far.
long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

TEST(TranspositionTable, ABuiltTableIsReadyAndEmpty) {
  // A table is made ready when it is built, by every search thread: filling
  // it afterwards, at keys spread over all its buckets, takes (nearly) no
  // page faults, and every key reads absent until stored. A table whose
  // pages were left to the search takes one fault per page it reaches.
  Chessboard& b = boardAt(START);
  MoveTable& moves = b.movetable;
  Move* e4 = legalMove(b, "e2e4");
  constexpr int32_t SIZE = 400000;  // about 30 MB in either form
  const long pages = SearchTable::bytesFor(SIZE) / 4096;
  struct Case {
    bool shared;
    int threads;
  };
  for (const Case c : {Case{false, 1}, Case{false, 3}, Case{true, 2}, Case{true, 3}}) {
    SCOPED_TRACE(std::string(c.shared ? "shared" : "chained") + ", threads " + std::to_string(c.threads));
    SearchTable t(1);
    ASSERT_TRUE(t.build(SIZE, c.shared, c.threads));
    EXPECT_EQ(t.hashfull(), 0);
    std::mt19937_64 keys(c.threads);
    const long before = minorFaults();
    int absent = 0;
    for (int i = 0; i < SIZE / 2; ++i) {
      const auto key = static_cast<int64_t>(keys());
      absent += t.probe(key, moves, 0) == nullptr ? 1 : 0;
      t.store(key, e4, nullptr, 0.5f, 3, HashValue::PVNODE, nullptr, 0, 4);
    }
    const long faults = minorFaults() - before;
    EXPECT_EQ(absent, SIZE / 2);
    EXPECT_LT(faults, pages / 20) << "of " << pages << " pages";
  }
}

// The AnonHugePages of the mapping that holds `address` (kB), or -1.
long hugePagesKbAt(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto a = reinterpret_cast<uintptr_t>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-' && line.find(':') > line.find(' ')) {
      inside = lo <= a && a < hi;
      continue;
    }
    long kb = 0;
    if (inside && std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

TEST(TranspositionTable, ALargeTableAsksForHugePages) {
  // Where the system offers huge pages on request, a large table gets them.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's allocator serves the table, in pages of its own choosing";
#endif
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  if (modes.find("[always]") == std::string::npos && modes.find("[madvise]") == std::string::npos)
    GTEST_SKIP() << "no transparent huge pages here: " << modes;
  Chessboard& b = boardAt(START);
  SearchTable t(1);
  ASSERT_TRUE(t.build(400000, false, 1));
  const int64_t key = b.getHashKey();
  t.store(key, legalMove(b, "e2e4"), nullptr, 0.0f, 3, HashValue::PVNODE, nullptr, 0, 4);
  const HashValue* record = t.probe(key, b.movetable, 0);  // a record of the 12.8 MB pool
  ASSERT_NE(record, nullptr);
  EXPECT_GT(hugePagesKbAt(record), 0);
}

TEST(TranspositionTable, ProbeRules) {
  struct Case {
    int nodetype;
    float score;
    int entryDepth;
    int probeDepth;
    float alpha, beta;
    float expected;
  };
  const float NOHASH = Orv::NOHASH;
  const Case cases[] = {
      {HashValue::PVNODE, 0.5f, 3, 3, -1.0f, 1.0f, 0.5f},
      {HashValue::PVNODE, 0.5f, 3, 4, -1.0f, 1.0f, NOHASH},   // too shallow, even exact
      {HashValue::PVNODE, 7.0f, 5, 2, -1.0f, 1.0f, 7.0f},     // exact, whatever the window
      {HashValue::ALPHANODE, 0.2f, 3, 3, 0.2f, 1.0f, 0.2f},   // alpha equal to the bound
      {HashValue::ALPHANODE, 0.2f, 3, 3, 0.5f, 1.0f, 0.5f},   // answers alpha
      {HashValue::ALPHANODE, 0.2f, 3, 3, 0.1f, 1.0f, NOHASH},
      {HashValue::BETANODE, 0.3f, 3, 3, -1.0f, 0.3f, 0.3f},   // beta equal to the bound
      {HashValue::BETANODE, 0.3f, 3, 3, -1.0f, 0.2f, 0.2f},   // answers beta
      {HashValue::BETANODE, 0.3f, 3, 3, -1.0f, 0.4f, NOHASH},
  };
  auto e = quietEngine(1000);
  Chessboard& b = boardAt(START);
  e->set(b, 5);
  EXPECT_EQ(e->probeHash(0, -1.0f, 1.0f), NOHASH);  // empty table
  for (const auto& c : cases) {
    e->table.chained().clear();
    e->table.records().reset();
    e->storeHash(c.score, c.entryDepth, nullptr, c.nodetype, nullptr);
    EXPECT_EQ(e->probeHash(c.probeDepth, c.alpha, c.beta), c.expected)
        << "type " << c.nodetype << " probe depth " << c.probeDepth;
  }
}

TEST(TranspositionTable, ReplacementRules) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt(START);
  e->set(b, 8);
  const auto moves = b.legalMoves();
  Move* m1 = moves[0];
  Move* m2 = moves[1];
  auto entry = [&] { return e->table.chained().get(b.getHashKey()); };

  // A shallower result without a move leaves a deeper entry with a move.
  e->storeHash(0.5f, 5, m1, HashValue::PVNODE, nullptr);
  e->storeHash(0.1f, 3, nullptr, HashValue::ALPHANODE, nullptr);
  EXPECT_EQ(entry()->move, m1);
  EXPECT_EQ(entry()->depth, 5);
  // ... and a shallower one with a move does not replace a move either.
  e->storeHash(0.1f, 3, m2, HashValue::PVNODE, nullptr);
  EXPECT_EQ(entry()->move, m1);
  // Equal depth replaces.
  e->storeHash(0.7f, 5, m2, HashValue::BETANODE, m1);
  EXPECT_EQ(entry()->move, m2);
  EXPECT_EQ(entry()->nextBestMove, m1);
  EXPECT_EQ(entry()->score, 0.7f);

  // A deeper entry without a move gives way to a shallower one with a move.
  e->table.chained().clear();
  e->table.records().reset();
  e->storeHash(-0.2f, 6, nullptr, HashValue::ALPHANODE, nullptr);
  e->storeHash(0.3f, 2, m1, HashValue::PVNODE, m2);
  EXPECT_EQ(entry()->move, m1);
  EXPECT_EQ(entry()->depth, 2);
  EXPECT_EQ(entry()->nodetype, HashValue::PVNODE);
}

TEST(TranspositionTable, PoolExhaustionAndReuse) {
  // A table of 2 buckets: its pool holds 2 records.
  auto e = quietEngine(1);
  ASSERT_EQ(e->table.records().getSize(), e->table.chained().getMod());
  ASSERT_EQ(e->table.records().getSize(), 2);
  Chessboard& b = boardAt(START);
  e->set(b, 10);
  e->comdepth = 10;  // bestMovesDepth is 4
  const auto moves = b.legalMoves();
  Move* m = moves[0];
  // Walks to a new position for every store.
  int played = 0;
  auto nextPosition = [&] {
    b.doMove(b.legalMoves()[0]);
    ++played;
  };

  e->storeHash(0.0f, 9, m, HashValue::PVNODE, nullptr);
  HashValue* first = e->table.chained().get(b.getHashKey());
  nextPosition();
  e->storeHash(0.0f, 9, m, HashValue::PVNODE, nullptr);
  EXPECT_EQ(e->table.records().used(), 2);

  struct Case {
    int depth;
    bool withMove;
    bool stored;
  };
  const Case past[] = {
      {9, false, false},  // no move: never past the pool
      {6, true, false},   // comdepth - depth = 4 = bestMovesDepth
      {7, true, true},    // 3 < 4
  };
  for (const auto& c : past) {
    nextPosition();
    e->storeHash(0.0f, c.depth, c.withMove ? m : nullptr, HashValue::PVNODE, nullptr);
    EXPECT_EQ(e->table.chained().get(b.getHashKey()) != nullptr, c.stored) << "depth " << c.depth;
  }
  EXPECT_EQ(e->table.records().extraAllocated(), 1u);

  // The next search start hands out the first pool record again, and the
  // record made past the pool is reused instead of a new one.
  e->table.chained().clear();
  e->table.records().reset();
  e->storeHash(0.0f, 9, m, HashValue::PVNODE, nullptr);
  EXPECT_EQ(e->table.chained().get(b.getHashKey()), first);
  for (int i = 0; i < 3; ++i) {
    nextPosition();
    e->storeHash(0.0f, 9, m, HashValue::PVNODE, nullptr);
  }
  EXPECT_EQ(e->table.records().extraInUse(), 2u);
  EXPECT_EQ(e->table.records().extraAllocated(), 2u);
  e->table.chained().clear();
  e->table.records().reset();
  for (int i = 0; i < 4; ++i) {
    nextPosition();
    e->storeHash(0.0f, 9, m, HashValue::PVNODE, nullptr);
  }
  EXPECT_EQ(e->table.records().extraAllocated(), 2u);
  for (int i = 0; i < played; ++i) b.undoMove();
}

Move makeMove(int orow, int ocol, int drow, int dcol, char piece) {
  return Move(orow, ocol, drow, dcol, piece, '.', ' ', false, false, false);
}

TEST(KillerMoves, Rules) {
  Move a = makeMove(2, 3, 4, 4, 'n'), b = makeMove(2, 8, 4, 7, 'n'), c = makeMove(3, 6, 5, 6, 'p'),
       d = makeMove(3, 5, 5, 5, 'p');
  {
    KillerMoves k;
    k.add(&a, 3);
    EXPECT_TRUE(k.hasKiller(3));   // two empty slots are equal...
    EXPECT_EQ(k.get(3), nullptr);  // ...but name no move
    k.add(&a, 3);
    EXPECT_TRUE(k.hasKiller(3));
    EXPECT_EQ(k.get(3), &a);
  }
  {
    KillerMoves k;
    k.add(&a, 0);
    k.add(&b, 0);
    k.add(&a, 0);  // one other add in between
    EXPECT_TRUE(k.hasKiller(0));
    EXPECT_EQ(k.get(0), &a);
  }
  {
    KillerMoves k;
    k.add(&a, 1);
    k.add(&b, 1);
    k.add(&c, 1);
    EXPECT_FALSE(k.hasKiller(1));
    EXPECT_EQ(k.get(1), nullptr);
    k.add(&d, 1);  // overwrites slot 0
    EXPECT_EQ(k.killers[1][0], &d);
    k.add(&c, 1);  // slot 1: c twice
    EXPECT_EQ(k.get(1), &c);
  }
  {
    KillerMoves k;
    k.add(&a, 20);
    k.add(&a, 25);
    for (int p = 0; p < KillerMoves::PLIES; ++p) EXPECT_EQ(k.killers[p][0], nullptr);
  }
}

TEST(History, Rules) {
  Move white = makeMove(2, 8, 4, 7, 'n');
  Move black = makeMove(2, 8, 4, 7, 'N');
  History h;
  EXPECT_EQ(History::alpha, 1.0f - 0.957f);
  EXPECT_EQ(h.get(&white, 0), 0.01f);

  h.add(&white, 30.0f, 2);  // capped at 21
  History capped;
  capped.add(&white, 21.0f, 2);
  EXPECT_EQ(h.get(&white, 2), capped.get(&white, 2));
  EXPECT_NEAR(h.get(&white, 2), 0.00957f + 21.0f * 0.043f, 1e-5f);
  EXPECT_EQ(h.get(&black, 2), 0.01f);  // same squares, other colour

  // One addition at list position 12 lifts an entry past the reduction
  // threshold; position 11 does not.
  History twelve, eleven;
  twelve.add(&white, 12.0f, 5);
  eleven.add(&white, 11.0f, 5);
  EXPECT_GT(twelve.get(&white, 5), 0.5f);
  EXPECT_LT(eleven.get(&white, 5), 0.5f);

  // Beyond ply index 19 nothing is kept.
  h.add(&white, 10.0f, 20);
  EXPECT_EQ(h.get(&white, 20), 0.0f);
  EXPECT_EQ(h.get(&white, 19), 0.01f);

  h.clear();
  EXPECT_EQ(h.get(&white, 2), 0.01f);
}

}  // namespace
}  // namespace orv
