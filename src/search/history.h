#pragma once
// History: per side, ply index, origin and destination square, a decaying
// average of how late in the sorted list a move proved good. A move that is
// good although it was sorted late gains quickly; the late-move reduction
// leaves moves with a history of 0.5 or more alone.
#include <cstdint>
#include <memory>

#include "board/move.h"

namespace orv {

class History {
 public:
  static constexpr int PLIES = 20;
  static constexpr float lambda = 0.957f;           // decay of the old value
  static constexpr float alpha = 1.0f - lambda;     // weight of the new value (0.042999983)
  static constexpr float max = 21.0f;               // cap of a new value
  static constexpr float min = 1.0f;                // floor the search applies to what it adds
  static constexpr float init = 0.01f;              // every entry after clear()
  static constexpr float unit = 2.37f;              // weight in the ordering score

  History() : history(new float[SIZE]) { clear(); }

  void clear() {
    for (int i = 0; i < SIZE; ++i) history[i] = init;
  }
  [[nodiscard]] float get(const Move* m, int ply) const {
    if (ply >= PLIES) return 0.0f;
    return history[index(m, ply)];
  }
  void add(const Move* m, float v, int ply) {
    if (ply >= PLIES) return;
    const float capped = v > max ? max : v;
    float& e = history[index(m, ply)];
    const float kept = e * lambda;
    const float added = capped * alpha;
    e = kept + added;
  }
  // The entries of one colour (color()) and ply index, [origin][destination]
  // flattened; null at ply index PLIES or more, where get() reads 0.
  [[nodiscard]] const float* row(int colour, int ply) const {
    return ply >= PLIES ? nullptr : &history[(colour * PLIES + ply) * 64 * 64];
  }
  // 1 for Black's upper-case letters, 0 for White's.
  [[nodiscard]] static int color(char piece) { return piece <= 'a' ? 1 : 0; }

 private:
  static constexpr int SIZE = 2 * PLIES * 64 * 64;
  [[nodiscard]] static int index(const Move* m, int ply) {
    const int from = 8 * (m->orow - 2) + (m->ocol - 2);
    const int to = 8 * (m->drow - 2) + (m->dcol - 2);
    return ((color(m->piece) * PLIES + ply) * 64 + from) * 64 + to;
  }
  std::unique_ptr<float[]> history;
};

}  // namespace orv
