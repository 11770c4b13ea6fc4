// The front end's limit is a bound on the reply: when the engine's own budget
// is larger, the move still comes as soon as the limit has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "xboard/wborv.h"
#include "search/orv.h"
#include "search/settings.h"
#include "util/output.h"

namespace orv {
namespace {

// 48 moves for White and long iterations: no search ends by itself early.
constexpr const char* kMiddlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(Backstop, MoveComesAtTheFrontEndLimit) {
  // With a control of one move in the base time and the clock at the base,
  // the engine's budget is half the clock, above both front-end limits (a
  // quarter of the clock for an own-turn search, a tenth for a reply).
  struct Case {
    const char* name;
    std::vector<std::string> clock;
    const char* trigger;
    int64_t limitMs;
  };
  const Case cases[] = {
      {"own turn", {"level 1 0:08 0", "time 800", "otim 800"}, "go", 2000},
      {"reply", {"level 1 0:20 0", "time 2000", "otim 2000"}, "e1g1", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.useBook = false;
    Orv engine(settings);
    Chessboard board(ORV_RUN_DIR);
    WBOrv frontEnd(engine, board);
    std::ostringstream out, err;
    setOutputStreams(&out, &err);
    frontEnd.handleLine("new");
    std::string error;
    ASSERT_TRUE(board.setPosition(kMiddlegame, &error)) << error;
    for (const std::string& line : c.clock) frontEnd.handleLine(line);
    const int32_t movenr = board.movenr;
    const auto start = std::chrono::steady_clock::now();
    frontEnd.handleLine(c.trigger);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    setOutputStreams(nullptr, nullptr);

    EXPECT_GT(engine.maximumTime, c.limitMs + 1000) << "the budget must lie well past the limit";
    // The engine's clock reads whole milliseconds at both ends, so its limit
    // may pass up to a millisecond before this measure says it has.
    EXPECT_GE(ms, c.limitMs - 1);
    // The aim is 50 ms; the margin is for a loaded machine. The search used
    // to run on to the end of its iteration or to its budget, seconds later.
    EXPECT_LE(ms, c.limitMs + 150) << "the move came " << ms - c.limitMs << " ms after the limit";
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("move ", 0), 0u) << lines.back();
    EXPECT_GT(board.movenr, movenr);
  }
}

}  // namespace
}  // namespace orv
