#include <gtest/gtest.h>

#include "xboard/time_control.h"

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

}  // namespace
}  // namespace orv
