#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/move.h"
#include "hashing/hashtable64.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

TEST(PositionKey, FullAndIncrementalRules) {
  char empty[12][12];
  std::memset(empty, '+', sizeof empty);
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) empty[r][c] = '.';
  EXPECT_EQ(hashKey(empty, true), WTURN);
  EXPECT_EQ(hashKey(empty, false), 0);
  EXPECT_EQ(WTURN, -5351102193395843825LL);

  char grid[12][12];
  std::memcpy(grid, empty, sizeof grid);
  grid[2][3] = 'n';
  grid[9][5] = 'Q';
  const int64_t start = hashKey(grid, true);
  Move there(2, 3, 4, 4, 'n', '.', ' ', false, false, false), back(4, 4, 2, 3, 'n', '.', ' ', false, false, false);
  grid[2][3] = '.';
  grid[4][4] = 'n';
  const int64_t after = hashKey(grid, false, there, start);
  EXPECT_EQ(after, hashKey(grid, false));
  grid[4][4] = '.';
  grid[2][3] = 'n';
  EXPECT_EQ(hashKey(grid, true, back, after), start);
  EXPECT_EQ(pieceToInt('p'), 0);
  EXPECT_EQ(pieceToInt('q'), 5);
  EXPECT_EQ(pieceToInt('P'), 6);
  EXPECT_EQ(pieceToInt('Q'), 11);
}

TEST(PositionKey, SpecialMovesUpdateTheKeyLikeAFullRecount) {
  struct Placed {
    int row, col;
    char piece;
  };
  struct Case {
    const char* name;
    std::vector<Placed> before, after;  // the pieces the move changes
    Move move;
  };
  const Case cases[] = {
      {"White short castling", {{2, 6, 'k'}, {2, 9, 'r'}}, {{2, 8, 'k'}, {2, 7, 'r'}},
       Move(2, 6, 2, 8, 'k', '.', ' ', false, false, true)},
      {"Black long castling", {{9, 6, 'K'}, {9, 2, 'R'}}, {{9, 4, 'K'}, {9, 5, 'R'}},
       Move(9, 6, 9, 4, 'K', '.', ' ', false, false, true)},
      {"White takes and promotes", {{8, 3, 'p'}, {9, 4, 'N'}}, {{9, 4, 'q'}},
       Move(8, 3, 9, 4, 'p', 'N', 'q', false, true, false)},
      {"Black promotes to a knight", {{3, 5, 'P'}}, {{2, 5, 'N'}}, Move(3, 5, 2, 5, 'P', '.', 'N', false, true, false)},
      {"White takes en passant", {{6, 5, 'p'}, {6, 6, 'P'}}, {{7, 6, 'p'}},
       Move(6, 5, 7, 6, 'p', 'P', '.', true, false, false)},
      {"Black takes en passant", {{5, 9, 'P'}, {5, 8, 'p'}}, {{4, 8, 'P'}},
       Move(5, 9, 4, 8, 'P', 'p', '.', true, false, false)},
  };
  for (const auto& c : cases) {
    const bool white = c.move.piece > 'a';
    char before[12][12], after[12][12];
    std::memset(before, '+', sizeof before);
    for (int r = 2; r <= 9; ++r)
      for (int col = 2; col <= 9; ++col) before[r][col] = '.';
    // Bystanders that stay: a queen and a rook.
    before[4][4] = 'Q';
    before[6][2] = 'r';
    std::memcpy(after, before, sizeof after);
    for (const auto& p : c.before) before[p.row][p.col] = p.piece;
    for (const auto& p : c.after) after[p.row][p.col] = p.piece;
    const int64_t key = hashKey(before, white);
    EXPECT_EQ(hashKey(after, !white, c.move, key), hashKey(after, !white)) << c.name;
  }
}

TEST(Hashtable64, BucketCounts) {
  struct Case {
    int requested, buckets;
  } cases[] = {{100, 101}, {1000, 1153}, {4096, 4621}, {0, 2}, {1, 2}, {2, 2}};
  for (const auto& c : cases) EXPECT_EQ(Hashtable64<int>(c.requested).getMod(), c.buckets) << c.requested;
}

// The smallest prime at or above n. A perfect square is divisible by its
// root, the last divisor the trial division tries.
TEST(Hashtable64, GetPrime) {
  struct Case {
    int n, prime;
  } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 5}, {8, 11}, {9, 11}, {25, 29},
               {49, 53}, {121, 127}, {169, 173}, {289, 293}, {961, 967}, {1024, 1031}};
  for (const auto& c : cases) EXPECT_EQ(Hashtable64<int>::getPrime(c.n), c.prime) << c.n;
}

TEST(Hashtable64, ChainsPoolAndClear) {
  Hashtable64<int> t(100);
  EXPECT_EQ(t.hashFunction(-1), t.getMod() - 1);
  EXPECT_EQ(t.hashFunction(0), 0);
  int a = 1, b = 2;
  t.put(7, &a);
  t.put(7, &b);
  EXPECT_EQ(t.size(), 2);
  EXPECT_EQ(t.get(7), &a);
  t.remove(7);
  EXPECT_EQ(t.get(7), &b);
  t.remove(12345);
  EXPECT_EQ(t.size(), 1);
  EXPECT_FALSE(t.containsKey(12345));

  t.clear();
  for (int i = 0; i < 101; ++i) t.put(i * 7919LL, &a);
  EXPECT_EQ(t.overflowAllocated(), 0u);
  t.put(-5, &b);
  EXPECT_EQ(t.overflowAllocated(), 1u);
  EXPECT_EQ(t.get(-5), &b);
  t.clear();
  EXPECT_EQ(t.size(), 0);
  for (int i = 0; i < 102; ++i) t.put(i, &a);
  EXPECT_EQ(t.overflowAllocated(), 1u) << "entries past the pool are reused after clear";
}

// Buckets written before a clear read as empty afterwards, for every query,
// and a bucket filled again holds only the new chain.
TEST(Hashtable64, ClearEmptiesEveryBucketForEveryQuery) {
  Hashtable64<int> t(50);
  int a = 1, b = 2;
  const int64_t sameBucket = 3 + t.getMod();
  t.put(3, &a);
  t.put(sameBucket, &a);
  t.put(-9, &a);
  t.clear();
  EXPECT_EQ(t.get(3), nullptr);
  EXPECT_FALSE(t.containsKey(-9));
  t.remove(3);  // nothing left to remove
  int visited = 0;
  t.forEach([&](int64_t, int*) { ++visited; });
  EXPECT_EQ(visited, 0);
  t.put(sameBucket, &b);
  EXPECT_EQ(t.get(sameBucket), &b);
  EXPECT_EQ(t.get(3), nullptr) << "the old chain must not come back with the bucket";
  t.forEach([&](int64_t key, int* v) { EXPECT_EQ(key, sameBucket); EXPECT_EQ(v, &b); ++visited; });
  EXPECT_EQ(visited, 1);
}

}  // namespace
}  // namespace orv
