// A search for a game move gives way when the GUI moves on (a new game,
// force mode, analysis, a take-back, a set-up, a result, a side named): it
// ends at once and its move is never printed. The end of input during a
// search ends it too, and "sd" alone leaves the default clock. Driven
// through the real binary, as a GUI drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "xboard/xboard_test_lines.h"
#include "xboard/wborv.h"

namespace orv::test {
namespace {


// After 1. e4 c5 2. a3 Orv, Black, thinks for two minutes (scid's "st").
const std::vector<std::string> LONG_SEARCH = {"xboard", "protover 2", "new", "force", "e2e4", "c7c5", "a2a3",
                                             "black", "st 120000", "post", "go"};

// Lines until `last`, or until `ms` have passed (then the last line read
// is not `last`); a search that does not give way keeps printing thinking
// lines, so each read's own timeout is not enough.
std::vector<std::string> linesUntil(EngineProcess& engine, const std::string& last, int ms) {
  std::vector<std::string> out;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t left = ms; left > 0; left = ms - msSince(start)) {
    const auto line = engine.readLine(static_cast<int>(left));
    if (!line) break;
    out.push_back(*line);
    if (*line == last) break;
  }
  return out;
}

void startLongSearch(EngineProcess& engine) {
  for (const auto& l : LONG_SEARCH) engine.send(l);
  // The first thinking line: the search runs.
  ASSERT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, nullptr, 20000));
}

TEST(XboardGiveWay, TheSearchEndsWithoutItsMove) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // sent while Orv thinks
    // Then, to show the line took effect: force mode and a move that is
    // legal only where the line left the board.
    std::vector<std::string> probe;
  };
  const Case cases[] = {
      {"new", {"new"}, {"force", "e2e4"}},
      {"force", {"force"}, {"c5c4"}},
      {"undo", {"undo"}, {"force", "a2a4"}},
      {"remove", {"remove"}, {"force", "c7c6"}},
      {"edit", {"edit", "#", "Ke1", "c", "Ke8", "."}, {"force", "e8d8"}},
      {"setboard", {"setboard 7k/8/8/8/8/8/8/K7 w - - 0 1"}, {"force", "a1a2"}},
      {"result", {"result 1-0 {White resigns}"}, {"force", "e2e4"}},
      {"xboard's New Game", {"force", "new", "level 40 60 0", "post", "hard"}, {"force", "e2e4"}},
      {"white", {"white"}, {"force", "c5c4"}},
      {"black", {"black"}, {"force", "c5c4"}},
      {"analyze", {"force", "analyze"}, {"exit", "force", "c5c4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine(QUIET);
    startLongSearch(engine);
    const auto sent = std::chrono::steady_clock::now();
    for (const auto& l : c.lines) engine.send(l);
    for (const auto& l : c.probe) engine.send(l);
    engine.send("ping 7");
    const std::vector<std::string> out = linesUntil(engine, "pong 7", 5000);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "pong 7") << "no answer within 5 s: the search went on";
    EXPECT_LT(msSince(sent), 2000);
    for (const auto& l : out) {
      EXPECT_FALSE(isMove(l)) << "a move of the search given up: " << l;
      EXPECT_EQ(l.find("wrong move"), std::string::npos) << l;
      EXPECT_EQ(l.find("Error"), std::string::npos) << l;
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

// Which waiting line a search gives way to: the first that leaves its move
// without a game, unless "?" (move now) or "quit" comes first.
TEST(XboardGiveWay, WhichWaitingLineEndsTheSearch) {
  struct Case {
    std::deque<std::string> waiting;
    std::optional<size_t> line;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"new"}, 0},
      {{"time 100", "otim 90", "force", "new"}, 2},
      {{"hard", "undo"}, 1},
      {{"result 1-0 {White mates}", "force", "quit"}, 0},
      {{"setboard 8/8/8/8/8/8/8/K6k w - - 0 1"}, 0},
      {{"RESULT *"}, 0},
      {{"?", "new"}, std::nullopt},
      {{"quit", "new"}, std::nullopt},
      {{"news", "forced", "undo 2", "exit", "ping 1", "post"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& l : c.waiting) shown += "[" + l + "]";
    EXPECT_EQ(lineGivenWayTo(c.waiting), c.line) << shown;
  }
}

TEST(XboardGiveWay, MoveNowStillPlaysTheMove) {
  EngineProcess engine(QUIET);
  startLongSearch(engine);
  engine.send("?");
  engine.send("new");
  engine.send("ping 3");
  const std::vector<std::string> out = linesUntil(engine, "pong 3", 5000);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "pong 3");
  EXPECT_EQ(std::count_if(out.begin(), out.end(), isMove), 1);
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XboardGiveWay, TheNewGameIsAnsweredAtOnce) {
  // New Game pressed during a long think, then the user's first move: the
  // reply is the new game's, and it comes on the new clock's budget.
  EngineProcess engine(QUIET);
  startLongSearch(engine);
  const auto sent = std::chrono::steady_clock::now();
  for (const std::string l : {"new", "random", "level 40 5 0", "post", "hard", "time 1000", "otim 1000", "e2e4"})
    engine.send(l);
  std::vector<std::string> out;
  const auto move = engine.readUntil(isMove, &out, 10000);
  ASSERT_TRUE(move.has_value());
  EXPECT_LT(msSince(sent), 3000);
  // e2e4 was echoed (played in the new game) before the reply.
  EXPECT_NE(std::find(out.begin(), out.end(), "e2e4"), out.end());
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XboardEndOfInput, AQueuedLineDoesNotKeepTheSearchGoing) {
  // Lines sent during a timed search, then the input closes: nobody can
  // end the search any more, so it ends now; its move is printed unless a
  // line it gives way to waits, and the lines follow in order.
  struct Case {
    std::vector<std::string> lines;
    int moves;
  };
  const Case cases[] = {
      {{"hard"}, 1},
      {{"time 5000", "otim 5000"}, 1},
      {{"post", "force"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    EngineProcess engine(QUIET);
    for (const std::string l : {"xboard", "new", "force", "e2e4", "c7c5", "a2a3", "black", "st 30", "post", "go"})
      engine.send(l);
    ASSERT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, nullptr, 20000));
    const auto sent = std::chrono::steady_clock::now();
    for (const auto& l : c.lines) engine.send(l);
    engine.closeInput();
    EXPECT_EQ(engine.waitExit(10000), 1);
    EXPECT_LT(msSince(sent), 3000) << "the search ran on";
    const std::vector<std::string> out = engine.readAll(2000);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), isMove), c.moves);
  }
}

TEST(XboardClock, DepthAloneKeepsTheDefaultTime) {
  // gnome-chess's levels: "sd" with no clock at all.
  EngineProcess engine(QUIET);
  for (const std::string l : {"xboard", "protover 2", "new", "sd 10", "force", "e2e4", "e7e5", "h2h4"})
    engine.send(l);
  engine.send("go");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine.readUntil(isMove, nullptr, 20000));
  const int64_t ms = msSince(start);
  EXPECT_GE(ms, WBOrv::DEFAULT_MOVE_MS - 1000);
  EXPECT_LE(ms, WBOrv::DEFAULT_MOVE_MS + 1500);
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

}  // namespace
}  // namespace orv::test
