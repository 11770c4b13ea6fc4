#include "search/time_manager.h"

#include <algorithm>

namespace orv {

int32_t maxTimeFor(const ClockState& clock, int32_t myTime, int32_t oppTime, int32_t movenr,
                   bool whiteToMove, float poseval) {
  int32_t budget;
  if (clock.time_moves > 0) {
    // A control of time_moves moves in time_base: spread what is left over
    // the moves still to play in this control.
    const int32_t played = (movenr % (2 * clock.time_moves)) / 2;
    const int32_t left = clock.time_moves + 1 - played;
    const int32_t extra = myTime - (clock.time_base / clock.time_moves) * left;
    const int32_t perMove = std::max(clock.time_base, myTime) / clock.time_moves;
    budget = perMove + extra / left;
  } else {
    const int32_t d = movenr < 20 ? 60 : movenr < 30 ? 50 : movenr < 40 ? 40 : 35;
    budget = myTime / d;
  }
  if (clock.time_inc > 0 && myTime > clock.time_inc + 20000) budget += 2 * (clock.time_inc / 3);
  // Badly behind against an opponent short of time: play fast and let his clock decide.
  if (clock.time_inc == 0 && oppTime < 10000) {
    const bool behind = whiteToMove ? poseval < -5.0f : poseval > 5.0f;
    if (behind) budget /= 4;
  }
  if (myTime - oppTime > 0 && oppTime > 60000) budget += (myTime - oppTime) / 12;
  return budget;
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
