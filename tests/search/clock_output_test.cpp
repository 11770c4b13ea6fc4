// The move budget, the contempt schedule, score conversion and line texts.
#include <gtest/gtest.h>

#include "search/thinking.h"
#include "search/time_manager.h"

namespace orv {
namespace {

TEST(TimeBudget, WorkedValues) {
  struct Case {
    ClockState clock;  // orvsTime, oppTime, moves, base, inc
    int movenr;
    bool white;
    float poseval;
    int32_t expected;
  };
  const Case cases[] = {
      {{400, 400, 40, 400, 0}, 1, true, 0.0f, 10},              // 10 + (-10 / 41)
      {{600, 600, 0, 0, 0}, 1, true, 0.0f, 10},                 // 600 / 60
      {{20000, 20000, 40, 400000, 0}, 79, true, 0.0f, 10000},   // played 39, left 2
      {{20000, 20000, 40, 400000, 0}, 80, true, 0.0f, 488},     // played 0, left 41: 10000 - 9512
      {{60000, 60000, 0, 0, 0}, 19, true, 0.0f, 1000},          // d 60
      {{60000, 60000, 0, 0, 0}, 20, true, 0.0f, 1200},          // d 50
      {{60000, 60000, 0, 0, 0}, 39, true, 0.0f, 1500},          // d 40
      {{60000, 60000, 0, 0, 0}, 40, true, 0.0f, 1714},          // d 35
      {{23001, 23000, 0, 0, 3000}, 1, true, 0.0f, 383 + 2000},  // increment bonus
      {{23000, 23000, 0, 0, 3000}, 1, true, 0.0f, 383},         // needs strictly more
      {{60000, 9999, 0, 0, 0}, 1, true, -5.5f, 250},            // behind, opponent short of time
      {{60000, 9999, 0, 0, 0}, 1, true, -5.0f, 1000},           // not behind by more than 5
      {{60000, 9999, 0, 0, 0}, 1, false, 5.5f, 250},
      {{60000, 10000, 0, 0, 0}, 1, true, -9.0f, 1000},
      {{60000, 9999, 0, 0, 1000}, 1, true, -9.0f, 1000 + 666},  // not with an increment
      {{60121, 60001, 0, 0, 0}, 1, true, 0.0f, 1002 + 10},      // lead of 120 adds 10
      {{60120, 60000, 0, 0, 0}, 1, true, 0.0f, 1002},           // opponent needs > 60000
      {{0, 0, 0, 0, 0}, 1, true, 0.0f, 0},
      {{-600, 5000, 0, 0, 0}, 1, true, 0.0f, -10},              // a flagged clock
      {{60000, 60000, 0, 0, 0}, 29, true, 0.0f, 1200},          // d 50 up to move 29
      {{60000, 60000, 0, 0, 0}, 30, true, 0.0f, 1500},          // d 40 from move 30
      // Clocks and controls at the edge of what the protocol lets through
      // ("time 214748364", "level 1 35791 0", "level 0 1 2147483.647",
      // "level 2000000000 5 0"): worked in 64 bits, clamped to 32.
      {{2147483640, 2147483640, 1, 2147460000, 0}, 1, true, 0.0f, 1073765460},  // 2147483640 - 1073718180
      {{2147483640, 2147483640, 1, 0, 0}, 1, true, 0.0f, 2147483647},  // 2147483640 + 1073741820, clamped
      {{60000, 60000, 0, 60000, 2147483647}, 1, true, 0.0f, 1000},   // no bonus: clock below inc + 20000
      {{2147483640, 60001, 0, 0, 2147000000}, 1, true, 0.0f, 35791394 + 1431333332 + 178951969},
      {{2147483640, 60001, 1, 0, 2147000000}, 1, true, 0.0f, 2147483647},
      {{60000, 60000, 2000000000, 300000, 0}, 1, true, 0.0f, 0},     // 2 x moves passes 32 bits
      {{60000, 60000, 2147483647, 300000, 0}, 1, true, 0.0f, 0},     // so does moves + 1
      {{2147483640, -2147483640, 0, 0, 0}, 1, true, 0.0f, 35791394},  // so does the lead
      {{-2147483640, 2147483640, 1, 2147460000, 0}, 1, true, 0.0f, -1073741820},
      {{-2147483640, 9999, 3, 2147460000, 0}, 79, false, 9.0f, -134217727},  // -536870910 / 4, behind
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maxTimeFor(c.clock, c.clock.orvsTime, c.clock.oppTime, c.movenr, c.white, c.poseval), c.expected)
        << c.clock.orvsTime << "/" << c.clock.oppTime << " n=" << c.movenr;
  }
}

// The UCI front end's own stop: twice the budget and 20 ms, at most half the
// clock, at least 20 ms.
TEST(TimeBudget, HardLimitWorkedValues) {
  struct Case {
    int32_t budget, myTime;
    int64_t expected;
  };
  const Case cases[] = {
      {1000, 60000, 2020},     // twice the budget and 20 ms
      {1000, 4000, 2000},      // half the clock is less
      {1000, 4040, 2020},      // the two meet
      {0, 60000, 20},          // no budget: 20 ms
      {-500, 60000, 20},       // a negative budget counts as none
      {100, 30, 20},           // half of a nearly empty clock: still 20 ms
      {100, -600, 20},         // a flagged clock
      {2147483647, 2147483647, 1073741823},  // 2 x the budget passes 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(hardLimitFor(c.budget, c.myTime), c.expected) << c.budget << "/" << c.myTime;
}

TEST(TimeBudget, Contempt) {
  struct Case {
    int oppTime, moves, inc;
    float current, material, expected;
  };
  const Case cases[] = {
      {9999, 0, 0, 0.75f, 78.0f, 3.0f},
      {10000, 0, 0, 0.75f, 78.0f, 1.5f},
      {19999, 0, 0, 0.75f, 78.0f, 1.5f},
      {20000, 0, 0, 3.0f, 10.0f, 0.75f},   // not doubled, and no halving at exactly 20000
      {20001, 0, 0, 3.0f, 13.0f, 0.375f},  // low material, opponent has time
      {25000, 0, 0, 3.0f, 14.0f, 0.75f},
      {5000, 40, 0, 1.5f, 78.0f, 1.5f},    // a move count keeps the last value
      {5000, 0, 2000, 3.0f, 78.0f, 3.0f},  // so does an increment
      {30000, 0, 2000, 3.0f, 10.0f, 0.375f},
  };
  for (const auto& c : cases) {
    ClockState clock{60000, c.oppTime, c.moves, 0, c.inc};
    EXPECT_EQ(contemptFor(clock, 0.75f, c.current, c.material), c.expected) << c.oppTime;
  }
}

TEST(ThinkingOutput, ScoreConversion) {
  struct Case {
    float v;
    int32_t shown;
  };
  const Case cases[] = {{0.005f, 0},     {-0.019f, -1},   {1.25f, 125},   {0.0f, 0},
                        {100.0f, 99999}, {-100.0f, -99999}, {99.5f, 9950},
                        {3.4028235e38f, 99999}, {-3.4028235e38f, -99999}};
  for (const auto& c : cases) EXPECT_EQ(scoreToCentipawns(c.v), c.shown) << c.v;
}

TEST(ThinkingOutput, LineTexts) {
  const Move knight(2, 8, 4, 7, 'n', '.', ' ', false, false, false);
  const Move pawn(3, 6, 5, 6, 'p', '.', ' ', false, false, false);
  const Move castle(2, 6, 2, 8, 'k', '.', ' ', false, false, true);
  EXPECT_EQ(moveText(knight), "Ng1-f3");
  EXPECT_EQ(moveText(pawn), "e2-e4");
  EXPECT_EQ(moveText(castle), "0-0");
  EXPECT_EQ(lineHead(5, 0.23f, 1509, 812), "5 23 150 812 ");
  EXPECT_EQ(lineHead(7, -0.5f, 9, 3), "7 -50 0 3 ");
  EXPECT_EQ(rootProgressLine(5, 0.23f, 1500, 812, knight, 3, 20), "5 23 150 812 Ng1-f3   (3/20)");
}

}  // namespace
}  // namespace orv
