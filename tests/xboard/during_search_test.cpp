// What the engine does with lines that arrive while it thinks on its own
// move, and how long it thinks when the GUI never names a clock. Driven
// through the real binary, as a GUI drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"
#include "xboard/xboard_test_lines.h"
#include "xboard/wborv.h"

namespace orv::test {
namespace {


// The deepest iteration among thinking lines ("depth score time nodes pv").
int deepest(const std::vector<std::string>& lines) {
  int depth = 0;
  for (const auto& l : lines)
    if (isThinkingLine(l)) depth = std::max(depth, std::stoi(l));
  return depth;
}

// scid's xboard mode: a fixed two-minute move, and on closing "exit" and
// "quit" while the engine still thinks.
const std::vector<std::string> LONG_SEARCH = {"xboard", "protover 2", "new", "force", "e2e4", "c7c5", "a2a3",
                                             "black", "st 120000", "post", "go"};

TEST(XboardDuringSearch, QuitEndsTheSearchAndTheProcessAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // sent once the search has started
    bool closeInput;                 // then the input ends
  };
  // The best move so far is printed as the search ends, as at the end of input.
  const Case cases[] = {
      {"quit", {"quit"}, false},
      {"exit then quit", {"exit", "quit"}, false},
      {"quit, then the input ends", {"quit"}, true},
      {"a line, quit, then the input ends", {"hard", "quit"}, true},
      {"move now, then quit", {"?", "quit"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine(QUIET);
    for (const auto& l : LONG_SEARCH) engine.send(l);
    std::vector<std::string> out;
    // The first thinking line: the search runs.
    ASSERT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, &out, 20000));
    const auto sent = std::chrono::steady_clock::now();
    for (const auto& l : c.lines) engine.send(l);
    if (c.closeInput) engine.closeInput();
    EXPECT_EQ(engine.waitExit(10000), 0);
    EXPECT_LT(msSince(sent), 5000) << "the search went on";
    for (const auto& l : engine.readAll(2000)) out.push_back(l);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), isMove), 1);
  }
}

// Which waiting line a search takes out of turn. A "quit" behind lines that
// want an answer (moves, take-backs) waits its turn even when the input has
// not ended yet: a script's reader may lag behind the search it started.
TEST(XboardDuringSearch, WhichWaitingLineIsTakenOutOfTurn) {
  struct Case {
    std::deque<std::string> waiting;
    std::optional<size_t> taken;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"quit"}, 0},
      {{"exit", "quit"}, 1},
      {{"force", "result 1-0 {White mates}", "time 100", "otim 90", "quit"}, 4},
      {{"remove", "d2d4", "remove", "remove", "g1f3", "quit"}, std::nullopt},
      {{"exit", "e7e5", "quit"}, std::nullopt},
      {{"e7e5", "?", "quit"}, 1},
      {{"quits"}, std::nullopt},
      {{"new", "time 100"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& l : c.waiting) shown += "[" + l + "]";
    EXPECT_EQ(lineTakenDuringSearch(c.waiting), c.taken) << shown;
  }
}

TEST(XboardDuringSearch, ScriptQueuedBehindASearchAtTheEndOfInput) {
  // A script piped in: every line is there, and the input has ended, before
  // the first search starts (out of the book: no settings file here). The searches run to their own end (the end of
  // input does not cut them while lines wait), each plays its move, and the
  // lines after them keep their order: a final "quit" exits with 0, the end
  // of input with 1.
  struct Case {
    const char* last;  // the script's last line
    int status;
  };
  for (const Case c : {Case{"go", 1}, Case{"quit", 0}}) {
    SCOPED_TRACE(c.last);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = runInEmptyDirectory(std::string(ORV_BINARY_DIR) + "/orv", {},
                                               "xboard\nnew\nforce\nh2h4\nh7h5\na2a4\na7a5\nst 1\ngo\n" + std::string(c.last) + "\n");
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, c.status) << run.out << run.err;
    EXPECT_GE(msSince(start), 800) << "the first search has most of a second";
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string l; std::getline(in, l);)
      if (isMove(l)) lines.push_back(l);
    EXPECT_EQ(lines.size(), c.status == 0 ? 1u : 2u) << run.out;
    EXPECT_EQ(run.err.find("end of input") != std::string::npos, c.status == 1) << run.err;
  }
}

TEST(XboardClock, WithoutAClockEveryMoveGetsTheDefaultTime) {
  // gnome-chess: no protover, no level, st or time; the moves, then go.
  EngineProcess engine(QUIET);
  for (const std::string l : {"xboard", "random", "force", "e2e4", "e7e5"}) engine.send(l);
  engine.send("go");
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> out;
  ASSERT_TRUE(engine.readUntil(isMove, &out, 20000));
  const int64_t ms = msSince(start);
  EXPECT_GE(ms, WBOrv::DEFAULT_MOVE_MS - 1000);
  EXPECT_LE(ms, WBOrv::DEFAULT_MOVE_MS + 1500);
  EXPECT_GT(deepest(out), 4);
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XboardClock, AnyClockCommandEndsTheDefault) {
  // Once the GUI names a clock it decides, as before: no clock left in
  // these, so the move comes at once. ("sd" names no clock.)
  const std::vector<std::string> clocks[] = {{"time 100", "otim 100"}, {"level 40 5 0"}};
  for (const auto& clock : clocks) {
    SCOPED_TRACE(clock.front());
    EngineProcess engine(QUIET);
    for (const std::string l : {"xboard", "random", "force", "e2e4", "e7e5"}) engine.send(l);
    for (const auto& l : clock) engine.send(l);
    engine.send("go");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.readUntil(isMove, nullptr, 20000));
    EXPECT_LT(msSince(start), 1500);
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

}  // namespace
}  // namespace orv::test
