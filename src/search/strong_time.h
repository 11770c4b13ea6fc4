#pragma once
// The strong search's use of the clock: a soft limit, after which no new
// iteration starts (scaled by how settled the best move is), and a hard
// limit, at which the running iteration is cut. Pure functions over plain
// values, whole milliseconds.
#include <algorithm>
#include <cstdint>

#include "search/time_manager.h"

namespace orv {

struct StrongBudget {
  int32_t soft = 0;
  int32_t hard = 0;
};

// The moves a sudden-death clock is spread over.
inline constexpr int32_t STRONG_HORIZON_MOVES = 25;
// Of the increment, this many quarters are spent on the move it comes with.
inline constexpr int32_t STRONG_INCREMENT_QUARTERS = 3;
// The hard limit: this many soft limits, and never more than this share of the clock.
inline constexpr int32_t STRONG_HARD_FACTOR = 4;
inline constexpr int32_t STRONG_HARD_CLOCK_DIVISOR = 6;
// The budget for a move with `clock` (the engine's clock in orvsTime, less
// clock.moveOverhead kept back for the pipes and the GUI) at position number
// `movenr` (1 in the start position).
[[nodiscard]] inline StrongBudget strongBudgetFor(const ClockState& clock, int32_t movenr) {
  const int64_t mine = std::max<int64_t>(static_cast<int64_t>(clock.orvsTime) - std::max<int32_t>(clock.moveOverhead, 0), 1);
  const int64_t inc = std::max<int32_t>(clock.time_inc, 0);
  int64_t soft;
  if (clock.time_moves > 0) {
    // Moves still to play in this control, the current one included.
    const int64_t played = ((movenr - 1) / 2) % clock.time_moves;
    const int64_t left = clock.time_moves - played;
    soft = mine / (left + 1);
  } else {
    soft = mine / STRONG_HORIZON_MOVES;
  }
  // The increment is spent only while the clock holds it several times over.
  if (mine > 4 * inc) soft += inc * STRONG_INCREMENT_QUARTERS / 4;
  const int64_t hard = std::min(soft * STRONG_HARD_FACTOR, mine / STRONG_HARD_CLOCK_DIVISOR + inc / 2);
  soft = std::min(soft, hard);
  return {static_cast<int32_t>(std::clamp<int64_t>(soft, 1, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(hard, 1, INT32_MAX))};
}

// The share of the soft limit (in per cent) after which no new iteration
// starts, from how many iterations in a row kept the best move (`stable`)
// and whether the last one changed it. A settled move is played early, a
// changing one gets more time.
[[nodiscard]] inline int32_t strongSoftPercent(int stable, bool changedNow) {
  if (changedNow) return 150;
  if (stable >= 4) return 50;
  if (stable == 3) return 65;
  if (stable == 2) return 80;
  return 100;
}

}  // namespace orv
