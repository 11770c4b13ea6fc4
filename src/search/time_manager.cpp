#include "search/time_manager.h"

#include <algorithm>
#include <limits>

namespace orv {

int32_t maxTimeFor(const ClockState& clock, int32_t myTime, int32_t oppTime, int32_t movenr,
                   bool whiteToMove, float poseval) {
  // Every step in 64 bits: the clocks and the control may each be near the
  // 32-bit limit (a GUI's "level 1 35791 0" or an increment of 2147483.647 s),
  // and sums and products of two of them do not fit in 32. For clocks whose
  // arithmetic fits, the result is the same as in 32 bits.
  const int64_t mine = myTime, opp = oppTime;
  const int64_t moves = clock.time_moves, base = clock.time_base, inc = clock.time_inc;
  int64_t budget;
  if (moves > 0) {
    // A control of `moves` moves in `base`: spread what is left over the
    // moves still to play in this control.
    const int64_t played = (movenr % (2 * moves)) / 2;
    const int64_t left = moves + 1 - played;
    const int64_t extra = mine - (base / moves) * left;
    const int64_t perMove = std::max(base, mine) / moves;
    budget = perMove + extra / left;
  } else {
    const int64_t d = movenr < 20 ? 60 : movenr < 30 ? 50 : movenr < 40 ? 40 : 35;
    budget = mine / d;
  }
  if (inc > 0 && mine > inc + 20000) budget += 2 * (inc / 3);
  // Badly behind against an opponent short of time: play fast and let his clock decide.
  if (inc == 0 && opp < 10000) {
    const bool behind = whiteToMove ? poseval < -5.0f : poseval > 5.0f;
    if (behind) budget /= 4;
  }
  if (mine - opp > 0 && opp > 60000) budget += (mine - opp) / 12;
  // Only absurd clocks leave the 32-bit range; the largest budget means
  // "no budget of its own", and the front end's backstop still ends the
  // search within a fraction of the clock.
  return static_cast<int32_t>(std::clamp<int64_t>(budget, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int64_t hardLimitFor(int32_t budget, int32_t myTime, int32_t moveOverhead) {
  const int64_t spend = std::max<int32_t>(budget, 0);
  const int64_t kept = static_cast<int64_t>(myTime) - std::max<int32_t>(moveOverhead, 0);
  const int64_t ceiling = std::max<int64_t>(20, std::min<int64_t>(myTime / 2, kept));
  return std::min(2 * spend + 20, ceiling);
}

float contemptFor(const ClockState& clock, float contemptBase, float current, float totalMaterial) {
  float contempt = current;
  if (clock.time_inc == 0 && clock.time_moves == 0) {
    if (clock.oppTime < 10000) {
      contempt = contemptBase * 4.0f;
    } else if (clock.oppTime < 20000) {
      contempt = contemptBase * 2.0f;
    } else {
      contempt = contemptBase;
    }
  }
  if (clock.oppTime > 20000 && totalMaterial < 14.0f) contempt = contemptBase / 2.0f;
  return contempt;
}

}  // namespace orv
