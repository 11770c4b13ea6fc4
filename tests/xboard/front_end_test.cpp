// The front end in process: lines through handleLine, then a look at what
// reached the engine and the turn token. Searches here are short (tiny
// clocks) or trivial (a mate in one).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "support/engine_process.h"
#include "xboard/wborv.h"
#include "search/orv.h"
#include "search/time_manager.h"
#include "util/output.h"

namespace orv {
namespace {

Settings quietSettings() {
  Settings s;
  s.useBook = false;
  s.hashsize = 20000;
  return s;
}

Settings bookSettings() {
  Settings s = quietSettings();
  s.useBook = true;
  s.book = std::string(ORV_RUN_DIR) + "/book64d104.bin";
  return s;
}

// An engine, a board and a front end over them, started the way main starts
// them, with everything they print captured.
class FrontEnd {
 public:
  explicit FrontEnd(const Settings& settings = quietSettings())
      : capture_(out_, err_), engine(settings), board(ORV_RUN_DIR), front(engine, board) {
    engine.setPost(front.post);
    front.init_xboard();
    take();  // loader messages
  }

  // Handles the lines in order; true when the last one asked to quit.
  bool send(const std::vector<std::string>& lines) {
    bool quit = false;
    for (const auto& l : lines) quit = front.handleLine(l) == WBOrv::Outcome::Quit;
    return quit;
  }
  // The stdout lines printed since the last call, thinking lines left out
  // unless asked for.
  std::vector<std::string> take(bool withThinking = false) {
    std::vector<std::string> lines;
    std::istringstream in(out_.str());
    for (std::string l; std::getline(in, l);)
      if (withThinking || !test::isThinkingLine(l)) lines.push_back(l);
    out_.str("");
    return lines;
  }

 private:
  struct Capture {
    Capture(std::ostream& out, std::ostream& err) { setOutputStreams(&out, &err); }
    ~Capture() { setOutputStreams(nullptr, nullptr); }
  };
  std::ostringstream out_, err_;
  Capture capture_;

 public:
  Orv engine;
  Chessboard board;
  WBOrv front;
};

bool isMoveLine(const std::string& l) { return l.rfind("move ", 0) == 0; }

void expectClock(const ClockState& c, int32_t mine, int32_t opp, int32_t moves, int32_t base, int32_t inc) {
  EXPECT_EQ(c.orvsTime, mine);
  EXPECT_EQ(c.oppTime, opp);
  EXPECT_EQ(c.time_moves, moves);
  EXPECT_EQ(c.time_base, base);
  EXPECT_EQ(c.time_inc, inc);
}

// --- line ends and long lines ---

TEST(FrontEndLines, CarriageReturnBeforeTheLineEnd) {
  FrontEnd f;
  EXPECT_FALSE(f.send({"new\r"}));
  EXPECT_EQ(f.front.program_turn, 1);
  f.send({"force\r", "e2e4\r", "level 40 5 0\r", "nopost\r"});
  EXPECT_EQ(f.take(), (std::vector<std::string>{"e2e4"}));
  EXPECT_EQ(f.board.movenr, 2);
  EXPECT_EQ(f.front.program_turn, WBOrv::NO_SIDE);
  EXPECT_EQ(f.front.moves, 40);
  EXPECT_EQ(f.front.base, 300000);
  EXPECT_FALSE(f.front.post);
  EXPECT_FALSE(f.send({"\r"}));
  EXPECT_TRUE(f.take().empty());
  // Only the line end is dropped: a blank before it still spoils the word.
  EXPECT_FALSE(f.send({"quit \r"}));
  EXPECT_TRUE(f.send({"quit\r"}));
}

TEST(FrontEndLines, WordsAfterTheArgumentsAreNotLookedAt) {
  FrontEnd f;
  std::string level = "level 40 5 3";
  std::string junk = "e7e5";
  for (int i = 0; i < 1000000; ++i) {
    level += " x";
    junk += " y";
  }
  f.send({"new", "force", "e2e4", level, junk, "g1f3"});
  EXPECT_EQ(f.front.moves, 40);
  EXPECT_EQ(f.front.base, 300000);
  EXPECT_EQ(f.front.inc, 3000);
  // A move followed by words is matched on its squares; play goes on.
  EXPECT_EQ(f.board.movenr, 4);
}

// --- clocks from the protocol to the engine ---

TEST(FrontEndClocks, TimeOtimAndLevelReachTheEngineInOrder) {
  FrontEnd f;
  // Every value different, so a swap anywhere shows.
  f.send({"new", "level 7 2 3", "time 50", "otim 90", "e2e4"});
  auto out = f.take();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(isMoveLine(out[1])) << out[1];
  expectClock(f.engine.clock, 500, 900, 7, 120000, 3000);
  EXPECT_EQ(f.front.backstopMs, 500 / 10);  // a reply to the opponent's move
  EXPECT_EQ(f.engine.maximumTime, maxTimeFor(f.engine.clock, 500, 900, 2, false, f.engine.poseval));

  f.send({"time 80", "otim 30", "force", "go"});
  out = f.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(isMoveLine(out[0])) << out[0];
  expectClock(f.engine.clock, 800, 300, 7, 120000, 3000);
  EXPECT_EQ(f.front.backstopMs, 800 / 4);  // an own-turn search
  EXPECT_EQ(f.engine.maximumTime, maxTimeFor(f.engine.clock, 800, 300, 3, true, f.engine.poseval));
}

TEST(FrontEndClocks, ContemptScheduleIsAppliedInsideTheSearch) {
  FrontEnd f;
  ASSERT_EQ(f.engine.contemptBase, 0.75f);
  struct Step {
    std::string level, otim;
    float contempt;
  };
  const Step steps[] = {
      {"level 0 1 0", "otim 90", 3.0f},     // whole game, opponent below 10 s
      {"level 0 1 0", "otim 1500", 1.5f},   // below 20 s
      {"level 40 1 0", "otim 90", 1.5f},    // a move count keeps the last value
      {"level 0 1 0", "otim 2500", 0.75f},
  };
  f.send({"new", "force"});
  for (const auto& s : steps) {
    SCOPED_TRACE(s.level + " / " + s.otim);
    f.send({s.level, "time 30", s.otim, "go", "force"});
    EXPECT_EQ(f.engine.contempt, s.contempt);
  }
}

// --- the turn token ---

TEST(FrontEndTurns, WhiteThenAnOpponentMoveStartsAReply) {
  FrontEnd f;
  f.send({"new", "white", "time 50", "otim 50", "e2e4"});
  const auto out = f.take();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "e2e4");
  EXPECT_TRUE(isMoveLine(out[1])) << out[1];
  EXPECT_EQ(f.board.movenr, 3);
  EXPECT_EQ(f.front.SIDE, 1);
  EXPECT_EQ(f.front.OSIDE, 0);
  EXPECT_EQ(f.front.program_turn, 0);
}

TEST(FrontEndTurns, UndoLeavesTheToken) {
  FrontEnd f;
  f.send({"new", "force", "e2e4"});
  ASSERT_EQ(f.front.SIDE, 1);
  f.send({"undo"});
  EXPECT_EQ(f.board.movenr, 1);
  EXPECT_EQ(f.front.SIDE, 1);
  EXPECT_EQ(f.front.OSIDE, 0);
  EXPECT_EQ(f.front.program_turn, WBOrv::NO_SIDE);

  // With the engine playing Black, undoing the opponent's move starts no search.
  f.send({"new", "time 50", "otim 50", "e2e4"});
  ASSERT_EQ(f.board.movenr, 3);
  f.take();
  f.send({"undo", "undo"});
  EXPECT_TRUE(f.take().empty());
  EXPECT_EQ(f.board.movenr, 1);
  EXPECT_EQ(f.front.SIDE, 0);
  EXPECT_EQ(f.front.OSIDE, 1);
  EXPECT_EQ(f.front.program_turn, 1);
}

// 1. f3 e5 2. g4: Black mates with Qh4.
TEST(FrontEndTurns, OwnTurnSearchThatMatesKeepsTheTokenAndClaims) {
  FrontEnd f;
  f.send({"new", "force", "f2f3", "e7e5", "g2g4", "time 1000", "otim 1000"});
  ASSERT_EQ(f.front.SIDE, 1);
  f.take();
  f.send({"go"});
  EXPECT_EQ(f.take(), (std::vector<std::string>{"move d8h4", "0-1 {Black mates}"}));
  EXPECT_EQ(f.front.SIDE, 1);  // the game is over: no swap
  EXPECT_EQ(f.front.OSIDE, 0);
  EXPECT_EQ(f.front.program_turn, 1);
}

TEST(FrontEndTurns, ReplySearchThatMatesMakesNoClaim) {
  FrontEnd f;
  f.send({"new", "force", "f2f3", "e7e5", "black", "time 1000", "otim 1000"});
  f.take();
  f.send({"g2g4"});
  EXPECT_EQ(f.take(), (std::vector<std::string>{"g2g4", "move d8h4"}));
  EXPECT_EQ(f.front.SIDE, 0);  // swapped after the reply as after any
  EXPECT_EQ(f.front.OSIDE, 1);
  EXPECT_EQ(f.front.program_turn, 1);
}

// --- thinking output ---

TEST(FrontEndThinking, NopostAlsoHidesTheBookLine) {
  for (const bool post : {true, false}) {
    SCOPED_TRACE(post ? "post" : "nopost");
    FrontEnd f(bookSettings());
    f.send({post ? "post" : "nopost", "new", "time 1000", "otim 1000", "e2e4"});
    const auto out = f.take(true);
    ASSERT_TRUE(f.engine.bookmove);
    std::vector<std::string> expected{"e2e4"};
    if (post) {
      ASSERT_EQ(out.size(), 3u);
      EXPECT_EQ(out[1].rfind("1 1 1 1", 0), 0u) << out[1];
    } else {
      ASSERT_EQ(out.size(), 2u);
    }
    EXPECT_EQ(out.front(), "e2e4");
    EXPECT_TRUE(isMoveLine(out.back())) << out.back();
  }
}

}  // namespace
}  // namespace orv
