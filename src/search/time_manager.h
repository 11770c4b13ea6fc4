#pragma once
// The engine's side of the clock: the soft budget for one move and the
// contempt schedule. Pure functions over plain values; all times are whole
// milliseconds in 32-bit ints and every division truncates toward zero. The
// budget is worked out in 64 bits, so no clock or control a GUI can send
// overflows it.
#include <cstdint>

namespace orv {

// Of the engine's clock, kept back on every move for the pipes, the GUI and
// a network between them (the UCI option Move Overhead; xboard keeps this).
inline constexpr int32_t DEFAULT_MOVE_OVERHEAD_MS = 20;

struct ClockState {
  int32_t orvsTime = 0;    // engine's clock
  int32_t oppTime = 0;     // opponent's clock
  int32_t time_moves = 0;  // moves per control, 0 = whole game
  int32_t time_base = 0;   // base time of a control
  int32_t time_inc = 0;    // increment per move
  // Kept back from orvsTime: the strong search plans with the clock less
  // this, and the front end's stop never comes later than it (hardLimitFor).
  // The classic search's own budget does not read it.
  int32_t moveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
};

// Budget for this move. `movenr` is the board's position number (1 in the
// start position), `whiteToMove` the side to move and `poseval` the last
// score from White's side (used to save time when badly behind). A budget
// beyond the 32-bit range is clamped to it.
[[nodiscard]] int32_t maxTimeFor(const ClockState& clock, int32_t myTime, int32_t oppTime, int32_t movenr,
                                 bool whiteToMove, float poseval);

// The front end's own stop for a UCI search on the clock, in ms from its
// start. The engine keeps its budget itself, but finishes depth 2 and the
// first root move of every iteration whatever the time: the front end stops
// it at twice the budget plus 20 ms, and never later than half the clock
// left nor later than the clock less `moveOverhead` (at least 20 ms). A
// negative budget counts as 0. With the default overhead the second cap
// never binds before the first.
[[nodiscard]] int64_t hardLimitFor(int32_t budget, int32_t myTime,
                                   int32_t moveOverhead = DEFAULT_MOVE_OVERHEAD_MS);

// A fixed time per move (xboard "st", UCI "movetime") is a limit the GUI
// enforces by its own clock: the move is due this long before it, at most a
// tenth of it. That leaves room for stopping the search, for the pipes (an
// adapter such as polyglot sits between some GUIs and the engine) and for a
// GUI that reads the move late on a busy machine.
inline constexpr int32_t FIXED_TIME_MARGIN_MS = 100;

// The engine's limit for a fixed time of `ms` a move.
[[nodiscard]] constexpr int32_t fixedTimeLimit(int32_t ms) {
  return ms - (ms / 10 < FIXED_TIME_MARGIN_MS ? ms / 10 : FIXED_TIME_MARGIN_MS);
}
// The same with a move overhead of the GUI's: the move is due the overhead
// before the time is up when that is earlier than fixedTimeLimit (at least
// 1 ms after the start). The default overhead lies within the built-in
// margin from 200 ms a move on.
[[nodiscard]] constexpr int32_t fixedTimeLimit(int32_t ms, int32_t moveOverhead) {
  const int32_t limit = fixedTimeLimit(ms);
  const int32_t kept = ms - moveOverhead;
  return kept < limit ? (kept > 1 ? kept : 1) : limit;
}

// Contempt for the next search. `current` is the contempt the previous
// search left; with an increment or a move count it stays, otherwise it
// grows as the opponent's clock runs low. With little material left and an
// opponent who still has time, it is halved.
[[nodiscard]] float contemptFor(const ClockState& clock, float contemptBase, float current,
                                float totalMaterial);

}  // namespace orv
