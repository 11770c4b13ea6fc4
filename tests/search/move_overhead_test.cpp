// The time kept back for the GUI on every move (Move Overhead): worked
// values of the strong search's budget, the front end's stop and the
// movetime limit, each with the default (the margins as they always were),
// with none, and with more kept back than the clock holds.
#include <gtest/gtest.h>

#include "search/strong_time.h"
#include "search/time_manager.h"

namespace orv {
namespace {

TEST(MoveOverhead, StrongBudgetPlansWithTheClockLessTheOverhead) {
  struct Case {
    ClockState clock;
    StrongBudget expected;
  };
  const Case cases[] = {
      // 60 s sudden death: 59,980 ms over 25 moves, the hard limit 4 soft limits.
      {{60000, 60000, 0, 0, 0, DEFAULT_MOVE_OVERHEAD_MS}, {2399, 9596}},
      {{60000, 60000, 0, 0, 0, 0}, {2400, 9600}},
      // Nearly the whole clock kept: 100 ms left to plan with.
      {{60000, 60000, 0, 0, 0, 59900}, {4, 16}},
      // More kept than the clock holds: the least budget there is.
      {{1000, 60000, 0, 0, 0, 5000}, {1, 1}},
      // A negative overhead keeps nothing.
      {{60000, 60000, 0, 0, 0, -50}, {2400, 9600}},
      // With an increment: 8 s + 0.08 s, 500 ms kept.
      {{8000, 8000, 0, 0, 80, 500}, {360, 1290}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clock.orvsTime) + " ms, overhead " + std::to_string(c.clock.moveOverhead));
    const StrongBudget b = strongBudgetFor(c.clock, 1);
    EXPECT_EQ(b.soft, c.expected.soft);
    EXPECT_EQ(b.hard, c.expected.hard);
  }
}

TEST(MoveOverhead, FrontEndStopsNoLaterThanTheClockLessTheOverhead) {
  struct Case {
    int32_t budget, myTime, overhead;
    int64_t expected;
  };
  const Case cases[] = {
      {1000, 60000, DEFAULT_MOVE_OVERHEAD_MS, 2020},  // twice the budget plus 20
      {1000, 60000, 0, 2020},
      {1000, 60000, 59900, 100},   // the clock less the overhead
      {1000, 3000, 2990, 20},      // never below 20 ms
      {1000, 1000, DEFAULT_MOVE_OVERHEAD_MS, 500},  // half the clock
      {5, 30, DEFAULT_MOVE_OVERHEAD_MS, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hardLimitFor(c.budget, c.myTime, c.overhead), c.expected)
        << c.budget << "/" << c.myTime << "/" << c.overhead;
}

TEST(MoveOverhead, MovetimeKeepsTheLargerMargin) {
  struct Case {
    int32_t ms, overhead, expected;
  };
  const Case cases[] = {
      {5000, DEFAULT_MOVE_OVERHEAD_MS, 4900},  // the built-in 100 ms
      {300, DEFAULT_MOVE_OVERHEAD_MS, 270},    // the built-in tenth
      {100, DEFAULT_MOVE_OVERHEAD_MS, 80},     // a tenth is less than the overhead
      {5000, 4900, 100},
      {1000, 1000, 1},                         // at least 1 ms
      {1000, 0, 900},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedTimeLimit(c.ms, c.overhead), c.expected) << c.ms << "/" << c.overhead;
}

}  // namespace
}  // namespace orv
