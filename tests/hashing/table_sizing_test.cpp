// The keyed table's sizing around powers of two.
#include <gtest/gtest.h>

#include "hashing/hashtable64.h"

namespace orv {
namespace {

// getNotPowerOfTwo(n), worked from its rule: p the smallest power of two
// >= n (at least 4 once n > 2), a = 3p/4, e = p/8; a when a >= n, n when
// a + e >= n, else p + e. The bucket count is the next prime.
TEST(Hashtable64Sizing, AroundPowersOfTwo) {
  struct Case {
    int n, notPowerOfTwo, buckets;
  };
  const Case cases[] = {
      {0, 1, 2},       {1, 1, 2},       {2, 2, 2},          // p = 2: a = 1, e = 0
      {3, 3, 3},       {4, 4, 5},                           // p = 4: a = 3, e = 0
      {5, 6, 7},       {6, 6, 7},       {7, 7, 7},     {8, 9, 11},
      {9, 12, 13},     {12, 12, 13},    {13, 13, 13},  {14, 14, 17}, {15, 18, 19}, {16, 18, 19},
      {17, 24, 29},
      {767, 768, 769}, {768, 768, 769}, {769, 769, 769}, {896, 896, 907}, {897, 1152, 1153},
      {1023, 1152, 1153}, {1024, 1152, 1153}, {1025, 1536, 1543},
      {65536, 73728, 73751}, {65537, 98304, 98317},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Hashtable64<int>::getNotPowerOfTwo(c.n), c.notPowerOfTwo);
    EXPECT_EQ(Hashtable64<int>(c.n).getMod(), c.buckets);
  }
}

}  // namespace
}  // namespace orv
