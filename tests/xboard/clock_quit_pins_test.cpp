// Two things a GUI sees of the xboard clock, through the real binary: the
// engine's own clock named alone ("time", no "otim" or "level") replaces the
// default time per move, and a "quit" that arrives well into a long search
// still ends it and the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"
#include "xboard/xboard_test_lines.h"
#include "xboard/wborv.h"

namespace orv::test {
namespace {


// A GUI that sends the engine's clock and nothing else about time: one
// second left, so the move comes well before the 5-second default would
// let it, whether the engine moves on "go" or answers a move.
TEST(XboardClockPins, TimeAloneEndsTheDefaultClock) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // the last one starts the engine's search
  };
  const Case cases[] = {
      {"time, then go", {"xboard", "random", "force", "e2e4", "e7e5", "time 100", "go"}},
      {"time, then the opponent's move", {"xboard", "new", "time 100", "e2e4"}},
      {"an empty clock", {"xboard", "new", "force", "d2d4", "time 0", "go"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine(QUIET);
    for (const auto& l : c.lines) engine.send(l);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.readUntil(isMove, nullptr, 20000));
    EXPECT_LT(msSince(start), WBOrv::DEFAULT_MOVE_MS / 3) << "the default time per move still held";
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

// A two-minute move (scid's fixed time), and "quit" (after "exit", as a
// closing GUI sends it) a second or more into it, long after the search's
// first moments: the search ends at once, its move so far is printed once,
// and the process exits with 0.
TEST(XboardClockPins, QuitWellIntoALongSearchEndsIt) {
  struct Case {
    int afterMs;  // since the search's first thinking line
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1000, {"quit"}},
      {2000, {"quit"}},
      {1000, {"exit", "quit"}},
  };
  const std::vector<std::string> longSearch = {"xboard", "protover 2", "new", "force", "e2e4", "c7c5", "a2a3",
                                               "black", "st 120000", "post", "go"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.afterMs) + " ms, " + c.lines.front());
    EngineProcess engine(QUIET);
    for (const auto& l : longSearch) engine.send(l);
    std::vector<std::string> out;
    ASSERT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, &out, 20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
    ASSERT_TRUE(engine.running());
    const auto sent = std::chrono::steady_clock::now();
    for (const auto& l : c.lines) engine.send(l);
    EXPECT_EQ(engine.waitExit(8000), 0);
    EXPECT_LT(msSince(sent), 3000) << "the search went on";
    for (const auto& l : engine.readAll(2000)) out.push_back(l);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), isMove), 1);
  }
}

}  // namespace
}  // namespace orv::test
