// The clock commands' arguments, and the margin a fixed time per move
// ("st") keeps below the GUI's limit.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/orv.h"
#include "util/output.h"
#include "xboard/time_control.h"
#include "xboard/wborv.h"

namespace orv {
namespace {

TEST(TimeControl, Level) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int32_t moves, base, inc;
  };
  const Case cases[] = {
      {{"40", "5", "0"}, true, 40, 300000, 0},
      {{"0", "2:30", "12"}, true, 0, 150000, 12000},
      {{"40", "0:20", "0"}, true, 40, 20000, 0},
      {{"0", "2", "0.5"}, true, 0, 120000, 500},
      {{"0", "4:57", "3.0"}, true, 0, 297000, 3000},
      {{"0", "0:10", "0.2"}, true, 0, 10000, 200},
      {{"0", "1", "0.0004"}, true, 0, 60000, 0},
      {{"0", "1", "0.0006"}, true, 0, 60000, 1},
      {{"0", "1", "1", "extra"}, true, 0, 60000, 1000},
      {{"40", "5"}, false, 0, 0, 0},
      {{}, false, 0, 0, 0},
      {{"0", "2:xx", "0"}, false, 0, 0, 0},
      {{"0", "2:", "0"}, false, 0, 0, 0},
      {{"0", ":30", "0"}, false, 0, 0, 0},
      {{"0.5", "2", "0"}, false, 0, 0, 0},
      {{"0", "2.5", "0"}, false, 0, 0, 0},
      {{"x", "2", "0"}, false, 0, 0, 0},
      {{"0", "2", "y"}, false, 0, 0, 0},
      {{"0", "2", "1e3"}, false, 0, 0, 0},
      {{"0", "99999999", "0"}, false, 0, 0, 0},
      {{"0", "2", "99999999"}, false, 0, 0, 0},
      // The largest values that still fit in 32-bit milliseconds.
      {{"1", "35791", "0"}, true, 1, 2147460000, 0},
      {{"0", "1", "2147483.647"}, true, 0, 60000, 2147483647},
      {{"2000000000", "5", "0"}, true, 2000000000, 300000, 0},
      {{"2147483647", "35791:23", "2147483.647"}, true, 2147483647, 2147483000, 2147483647},
      // No part of a control may be negative.
      {{"-5", "-5", "-5"}, false, 0, 0, 0},
      {{"-1", "5", "0"}, false, 0, 0, 0},
      {{"0", "-5", "0"}, false, 0, 0, 0},
      {{"0", "-1:30", "0"}, false, 0, 0, 0},
      {{"0", "5", "-1"}, false, 0, 0, 0},
      {{"2147483647", "35791:23", "-2147483.647"}, false, 0, 0, 0},
      {{"0", "35791:24", "0"}, false, 0, 0, 0},
      {{"0", "1", "2147483.648"}, false, 0, 0, 0},
      {{"2147483648", "1", "0"}, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::string name;
    for (auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    TimeControl control{7, 8, 9};
    std::string error;
    EXPECT_EQ(parseLevel(c.args, control, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(control.moves, c.moves);
      EXPECT_EQ(control.base, c.base);
      EXPECT_EQ(control.inc, c.inc);
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(control.moves, 7);  // untouched
      EXPECT_EQ(control.base, 8);
      EXPECT_EQ(control.inc, 9);
    }
  }
}

TEST(TimeControl, Centiseconds) {
  struct Case {
    std::string word;
    bool ok;
    int32_t ms;
  };
  const Case cases[] = {
      {"6000", true, 60000}, {"0", true, 0},       {"-5", true, -50}, {"abc", false, 0},
      {"12x", false, 0},     {"1.5", false, 0},    {"", false, 0},    {"+5", false, 0},
      {"214748364", true, 2147483640},             {"214748365", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    int32_t ms = 42;
    std::string error;
    EXPECT_EQ(parseCentiseconds(c.word, ms, error), c.ok);
    EXPECT_EQ(ms, c.ok ? c.ms : 42);
  }
}

// A value too large is refused as out of range, not as malformed.
TEST(TimeControl, OutOfRangeIsSaidSo) {
  struct Case {
    std::vector<std::string> args;  // "time" argument alone, or the "level" arguments
    const char* reason;
  };
  const Case cases[] = {
      {{"214748365"}, "out of range"},
      {{"99999999999999999999999"}, "out of range"},
      {{"-214748365"}, "out of range"},
      {{"12x"}, "not a whole number"},
      {{"2147483648", "1", "0"}, "out of range"},
      {{"99999999999999999999999", "1", "0"}, "out of range"},
      {{"0", "35792", "0"}, "out of range"},
      {{"0", "35791:24", "0"}, "out of range"},
      {{"0", "0:2147484", "0"}, "out of range"},
      {{"0", "1", "2147483.648"}, "out of range"},
      {{"0", "1", "1" + std::string(400, '0')}, "out of range"},
      {{"0", "2.5", "0"}, "not a whole number"},
      {{"0", "2:xx", "0"}, "not minutes:seconds"},
      {{"0", "2", "y"}, "not a number"},
      {{"-5", "-5", "-5"}, "negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::string error;
    if (c.args.size() == 1) {
      int32_t ms = 0;
      EXPECT_FALSE(parseCentiseconds(c.args[0], ms, error));
    } else {
      TimeControl control;
      EXPECT_FALSE(parseLevel(c.args, control, error));
    }
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// "st N": the move is due N seconds less the smaller of 100 ms and a tenth
// of N seconds; the engine's budget and the front-end limit are both that.
// Whole seconds make the tenth the larger term from 2 s on (at 1 s the two
// are equal). A mate in one ends each search at once.
TEST(StMargin, NSecondsLessTheSmallerTerm) {
  struct Case {
    int seconds;
    int32_t limitMs;
  };
  const Case cases[] = {{1, 900}, {2, 1900}, {3, 2900}, {30, 29900}};
  Settings s;
  s.useBook = false;
  s.hashsize = 20000;
  std::ostringstream out, err;
  struct Restore {
    ~Restore() { setOutputStreams(nullptr, nullptr); }
  } restore;
  setOutputStreams(&out, &err);
  Orv engine(s);
  Chessboard cb(ORV_RUN_DIR);
  WBOrv front(engine, cb);
  front.init_xboard();
  front.handleLine("nopost");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    front.handleLine("new");
    front.handleLine("force");
    front.handleLine("st " + std::to_string(c.seconds));
    ASSERT_EQ(front.secondsPerMove, c.seconds);
    ASSERT_TRUE(cb.setPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"));
    const int before = cb.movenr;
    front.handleLine("go");
    EXPECT_EQ(front.cycle.deadlineMs(), c.limitMs);
    EXPECT_EQ(engine.maximumTime, c.limitMs);
    EXPECT_EQ(cb.movenr, before + 1) << "the engine moved";
  }
}

}  // namespace
}  // namespace orv
