#include "hashing/hashtable64.h"

namespace orv::hashtable_detail {

// Moves sizes that sit just below a power of two away from it.
int getNotPowerOfTwo(int n) {
  int64_t p = 2;
  if (n > 2) {
    do { p *= 2; } while (p < n);
  }
  const int64_t h = p / 2;
  const int64_t a = (h + p) / 2;
  const int64_t e = (p - h) / 4;
  if (a >= n) return static_cast<int>(a);
  if (a + e >= n) return n;
  return static_cast<int>(p + e);
}

// The smallest prime >= n.
int getPrime(int n) {
  for (int64_t x = n;; ++x) {
    if (x <= 2) {
      if (x == 2) return 2;
      continue;
    }
    if (x % 2 == 0) continue;
    const int64_t limit = static_cast<int64_t>(std::sqrt(static_cast<double>(x)));
    bool prime = true;
    for (int64_t d = 3; d <= limit; d += 2)
      if (x % d == 0) { prime = false; break; }
    if (prime) return static_cast<int>(x);
  }
}

}  // namespace orv::hashtable_detail
