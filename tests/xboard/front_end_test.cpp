// The front end in process: lines through handleLine, then a look at what
// reached the engine and the turn token. Searches here are short (tiny
// clocks) or trivial (a mate in one).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>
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
  // An analysis search owns the board while it runs: stop it before the
  // board is read (the next line sent starts it again).
  const Chessboard& pausedBoard() {
    front.cycle.join();
    return board;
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

// A CR inside a line separates words as a blank does.
TEST(FrontEndLines, CarriageReturnBetweenWords) {
  FrontEnd f;
  f.send({"new", "time\r6000", "otim\r\r4500", "level\r40\r5\r3", "st\r7", "force\r", "e2e4\r"});
  EXPECT_EQ(f.front.availableTime, 60000);
  EXPECT_EQ(f.front.opponentTime, 45000);
  EXPECT_EQ(f.front.moves, 40);
  EXPECT_EQ(f.front.base, 300000);
  EXPECT_EQ(f.front.inc, 3000);
  EXPECT_EQ(f.front.secondsPerMove, 7);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"e2e4"}));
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
  EXPECT_EQ(f.front.cycle.deadlineMs(), 500 / 10);  // a reply to the opponent's move
  EXPECT_EQ(f.engine.maximumTime, maxTimeFor(f.engine.clock, 500, 900, 2, false, f.engine.poseval));

  f.send({"time 80", "otim 30", "force", "go"});
  out = f.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(isMoveLine(out[0])) << out[0];
  expectClock(f.engine.clock, 800, 300, 7, 120000, 3000);
  EXPECT_EQ(f.front.cycle.deadlineMs(), 800 / 4);  // an own-turn search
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

// --- position set-up (edit mode) ---

// The lines xboard sends to set up `fen` on an engine without setboard:
// White's pieces, "c", Black's pieces. The side to move is not in them.
std::vector<std::string> editLines(const std::string& fen) {
  std::vector<std::string> white{"edit", "#"}, black{"c"};
  int rank = 8, file = 0;
  for (char ch : fen.substr(0, fen.find(' '))) {
    if (ch == '/') {
      --rank;
      file = 0;
    } else if (ch >= '1' && ch <= '8') {
      file += ch - '0';
    } else {
      const bool isWhite = ch >= 'A' && ch <= 'Z';
      const char piece = isWhite ? ch : static_cast<char>(ch - 'a' + 'A');
      (isWhite ? white : black).push_back(std::string{piece, static_cast<char>('a' + file), static_cast<char>('0' + rank)});
      ++file;
    }
  }
  white.insert(white.end(), black.begin(), black.end());
  white.push_back(".");
  return white;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FrontEndEdit, SetsUpThePositionAndPlaysFromIt) {
  // Mate in one for White: Qxf7#.
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
  FrontEnd f;
  f.send(concat({"new", "force", "e2e4", "e7e5"}, editLines(fen)));
  EXPECT_EQ(f.take(), (std::vector<std::string>{"e2e4", "e7e5"}));  // edit mode prints nothing
  EXPECT_FALSE(f.front.editing);
  // Kings and rooks at home: all four castling rights.
  EXPECT_EQ(f.front.setupFen, "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1");
  EXPECT_TRUE(f.board.wturn);
  EXPECT_TRUE(f.board.wcastleshort && f.board.wcastlelong && f.board.bcastleshort && f.board.bcastlelong);
  f.send({"time 1000", "otim 1000", "white", "go"});
  EXPECT_EQ(f.take(), (std::vector<std::string>{"move h5f7", "1-0 {White mates}"}));
}

// xboard plays a dummy move first, so that the side to move before "edit"
// is Black; the set-up keeps it.
TEST(FrontEndEdit, BlackToMoveSetUpAfterADummyMove) {
  const std::string fen = "4k3/8/8/8/8/8/p7/R3K2R b KQ - 0 1";
  FrontEnd f;
  f.send(concat({"new", "force", "a2a3"}, editLines(fen)));
  EXPECT_EQ(f.take(), (std::vector<std::string>{"a2a3"}));
  EXPECT_EQ(f.front.setupFen, fen);
  EXPECT_FALSE(f.board.wturn);
  EXPECT_TRUE(f.board.wcastleshort && f.board.wcastlelong);
  EXPECT_FALSE(f.board.bcastleshort || f.board.bcastlelong);
  // The history starts afresh: there is nothing to take back.
  const int32_t movenr = f.board.movenr;
  f.send({"undo", "remove"});
  EXPECT_EQ(f.board.movenr, movenr);
  EXPECT_FALSE(f.board.wturn);
  // Black moves, White castles; take-backs stop at the set-up.
  f.send({"e8d8", "e1g1"});
  EXPECT_EQ(f.take(), (std::vector<std::string>{"e8d8", "e1g1"}));
  EXPECT_EQ(f.board.board[2][7], 'r');  // the rook went to f1
  f.send({"remove", "remove", "undo"});
  EXPECT_EQ(f.board.movenr, movenr);
  EXPECT_FALSE(f.board.wturn);
  EXPECT_EQ(f.board.board[2][9], 'r');
  EXPECT_EQ(f.board.board[9][6], 'K');
  EXPECT_TRUE(f.board.wcastleshort);
}

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// A set-up that cannot be played shows the user why in a dialog. xboard
// now shows that position and Orv has none: it plays no move from any
// other position and takes none, until a new game or a playable set-up.
TEST(FrontEndEdit, RefusedPositionsGetADialogAndNoMove) {
  struct Case {
    const char* name;
    std::vector<std::string> edit;
    const char* reason;
  };
  const Case cases[] = {
      {"no black king", {"edit", "#", "Ke1", "Qd1", "."}, "exactly one king"},
      {"two white kings", {"edit", "#", "Ke1", "Kh1", "c", "Ke8", "."}, "exactly one king"},
      // Black is to move in the game.
      {"White, not to move, in check", {"edit", "#", "Ke1", "c", "Ke8", "Ra1", "."}, "in check"},
      {"a pawn on the last rank", {"edit", "#", "Ke1", "Pa8", "c", "Ke8", "."}, "rank"},
      {"an empty board", {"edit", "#", "."}, "king"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEnd f;
    f.send({"new", "force", "e2e4", "e7e5", "g1f3"});
    f.take();
    f.send(c.edit);
    auto out = f.take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(startsWith(out[0], "tellusererror Orv cannot play the position set up: ")) << out[0];
    EXPECT_NE(out[0].find(c.reason), std::string::npos) << out[0];
    EXPECT_EQ(out[0].find("llegal"), std::string::npos) << out[0];  // xboard would take back its move
    EXPECT_FALSE(f.front.editing);
    EXPECT_TRUE(f.front.cycle.positionRefused());
    EXPECT_EQ(f.front.program_turn, WBOrv::NO_SIDE);
    // "go" brings the reason up again and plays nothing; moves are not
    // played, take-backs take nothing back.
    f.send({"time 100", "otim 100", "go", "b8c6", "undo", "remove", "black", "d2d4"});
    out = f.take();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(startsWith(out[0], "tellusererror Orv plays no move: it refused the position set up (")) << out[0];
    EXPECT_EQ(out[1], "Error (no position): b8c6 not played, the position set up was refused");
    EXPECT_EQ(out[2], "Error (no position): d2d4 not played, the position set up was refused");
    EXPECT_TRUE(startsWith(out[3], "tellusererror Orv plays no move")) << out[3];  // it was Orv's turn
    for (const auto& l : out) EXPECT_EQ(l.find("llegal"), std::string::npos) << l;
    // Analysis has no position to search either.
    f.send({"analyze"});
    EXPECT_EQ(f.take().size(), 1u);
    f.send({"exit"});
    // A new game is a position again: Orv answers e2e4 as Black.
    f.send({"new", "e2e4"});
    EXPECT_FALSE(f.front.cycle.positionRefused());
    out = f.take();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "e2e4");
    EXPECT_TRUE(isMoveLine(out[1])) << out[1];
  }
}

// xboard's board after a refusal is the refused set-up: the next edit
// starts from it (xboard may send only the changes), and a dummy move made
// to hand the move to Black counts on that board.
TEST(FrontEndEdit, TheNextSetUpStartsFromTheRefusedOne) {
  FrontEnd f;
  f.send({"new", "force", "edit", "#", "Ke1", "Qd1", "."});  // no black king
  ASSERT_TRUE(f.front.cycle.positionRefused());
  f.send({"a2a3", "edit", "c", "Ke8", "."});
  EXPECT_FALSE(f.front.cycle.positionRefused());
  EXPECT_EQ(f.front.setupFen, "4k3/8/8/8/8/8/8/3QK3 b - - 0 1");
  EXPECT_FALSE(f.board.wturn);
  f.take();
  f.send({"e8e7", "d1d7"});
  EXPECT_EQ(f.take(), (std::vector<std::string>{"e8e7", "d1d7"}));
  EXPECT_EQ(f.board.board[8][5], 'q');
}

TEST(FrontEndEdit, RefusedAfterASetUpWaitsForTheNextPosition) {
  FrontEnd f;
  f.send(concat({"new", "force"}, editLines("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1")));
  f.send({"a1a7", "e8f8", "edit", "xe1", "."});
  auto out = f.take();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(startsWith(out[2], "tellusererror Orv cannot play the position set up: ")) << out[2];
  // The refused board is the set-up game's with the white king gone.
  EXPECT_NE(out[2].find("5k2/R7/8/8/8/8/8/8 w"), std::string::npos) << out[2];
  f.send({"time 100", "otim 100", "white", "go"});
  out = f.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(startsWith(out[0], "tellusererror Orv plays no move")) << out[0];
  // Putting the king back makes a position Orv plays from.
  f.send({"force", "edit", "Kc1", ".", "white", "go"});
  out = f.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(isMoveLine(out[0])) << out[0];
}

TEST(FrontEndEdit, LinesThatAreNotPiecesOnSquares) {
  FrontEnd f;
  f.send({"new", "force", "edit", "Pa9", "Ai1", "Kz1", "e2e4", "Pa2 ", "."});
  const auto out = f.take();
  ASSERT_EQ(out.size(), 5u);
  for (const auto& l : out) EXPECT_EQ(l.rfind("Error (edit mode): ", 0), 0u) << l;
  // Nothing changed: edit mode started from the start position.
  EXPECT_EQ(f.front.setupFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_TRUE(f.send({"edit", "quit"}));
}

// --- take-back ---

TEST(FrontEndTakeBack, RemoveInTheMiddleOfAGame) {
  FrontEnd f;
  f.send({"new", "time 30", "otim 30", "e2e4"});
  auto out = f.take();
  ASSERT_EQ(out.size(), 2u);
  ASSERT_TRUE(isMoveLine(out[1]));
  f.send({"d2d4"});
  out = f.take();
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(f.board.movenr, 5);
  // The user takes back their move and the engine's: the same side keeps
  // the move and no search starts.
  f.send({"remove"});
  EXPECT_TRUE(f.take().empty());
  EXPECT_EQ(f.board.movenr, 3);
  EXPECT_TRUE(f.board.wturn);
  EXPECT_EQ(f.front.SIDE, 0);
  EXPECT_EQ(f.front.program_turn, 1);
  f.send({"g1f3"});
  out = f.take();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "g1f3");
  EXPECT_TRUE(isMoveLine(out[1])) << out[1];
  EXPECT_EQ(f.board.movenr, 5);
  f.send({"remove", "remove", "remove"});
  EXPECT_EQ(f.board.movenr, 1);
}

// --- time per move ---

TEST(FrontEndTimePerMove, StSetsTheBudgetAndLevelReturnsToTheClock) {
  FrontEnd f;
  f.send({"new", "force", "st 1", "time 400", "otim 400"});
  EXPECT_EQ(f.front.secondsPerMove, 1);
  ASSERT_TRUE(f.board.setPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
  const auto start = std::chrono::steady_clock::now();
  f.send({"go"});
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(f.front.cycle.deadlineMs(), 900);
  EXPECT_EQ(f.engine.maximumTime, 900);
  // The engine's stopwatch counts whole milliseconds, so it can reach 900 up
  // to a millisecond before this clock does.
  EXPECT_GE(ms, 899);
  EXPECT_LE(ms, 1000);
  EXPECT_TRUE(isMoveLine(f.take().back()));

  f.send({"st x", "st -1", "st", "st 99999999"});
  EXPECT_EQ(f.front.secondsPerMove, 1);
  f.send({"st 0"});
  EXPECT_EQ(f.front.secondsPerMove, 0);
  f.send({"st 30", "level 40 5 0"});
  EXPECT_EQ(f.front.secondsPerMove, 0);
  f.send({"force", "go"});
  EXPECT_EQ(f.front.cycle.deadlineMs(), 4000 / 4);
  EXPECT_EQ(f.engine.moveTimeLimit, 0);
}

// --- analysis ---

TEST(FrontEndAnalysis, SearchesUntilExitAndFollowsTheBoard) {
  FrontEnd f;
  f.send({"new", "force", "nopost", "analyze"});
  EXPECT_TRUE(f.front.analyzing);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Moves, take-backs and a set-up change the position being analysed.
  f.send({".", "time 100", "e2e4"});
  ASSERT_EQ(f.pausedBoard().movenr, 2);
  EXPECT_FALSE(f.board.wturn);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f.send({"undo"});
  EXPECT_TRUE(f.pausedBoard().wturn);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f.send(editLines("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  f.send({"exit"});
  EXPECT_FALSE(f.front.analyzing);
  const auto out = f.take(true);
  std::vector<std::string> other;
  int thinking = 0;
  for (const auto& l : out) {
    if (test::isThinkingLine(l)) {
      ++thinking;
    } else {
      other.push_back(l);
    }
  }
  EXPECT_GE(thinking, 3);
  EXPECT_EQ(other, (std::vector<std::string>{"e2e4"}));  // no move lines, no status line
  // The back-rank mate was found: the last search ends on a mate score.
  EXPECT_EQ(f.engine.poseval, Orv::INFINITE);
  // After exit the engine is quiet again, and nopost holds once more.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(f.take(true).empty());
  EXPECT_FALSE(f.engine.postThinking);
}

TEST(FrontEndAnalysis, EngineTakesNoSideWhileAnalysing) {
  FrontEnd f;
  // The token says the engine answers e2e4, but in analysis nobody plays.
  f.send({"new", "time 100", "otim 100", "analyze", "e2e4", "e7e5"});
  EXPECT_EQ(f.pausedBoard().movenr, 3);
  f.send({"exit"});
  for (const auto& l : f.take()) EXPECT_FALSE(isMoveLine(l)) << l;
  // Quit during analysis stops the search.
  f.send({"analyze"});
  EXPECT_TRUE(f.send({"quit"}));
}

}  // namespace
}  // namespace orv
