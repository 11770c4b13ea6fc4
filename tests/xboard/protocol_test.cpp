// Transcripts against the real engine binary: what goes in on stdin, what
// must come out on stdout (thinking lines left out), and the exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "support/engine_process.h"
#include "book/book.h"
#include "util/output.h"

namespace orv::test {
namespace {

const std::string START = "Orv v1.06 started succesfully";
const std::string QUIET = "useBook=false\n";  // no book: deterministic start output
const std::string SETTINGS_MESSAGE =
    "Error in settings file. Please correct or delete file to use standard values.";
const std::string ANY_MOVE = "move *";
// The answer to "protover": the features Orv offers, then the closing line.
const std::vector<std::string> HANDSHAKE = {
    "feature ping=1 setboard=1 memory=1 smp=1",
    "feature variants=\"normal,fischerandom\"",
    "feature option=\"Search -combo *classic /// strong\"",
    "feature option=\"Weights -combo *auto /// original /// tuned\"",
    "feature option=\"Contempt -spin 75 -500 500\"",
    "feature option=\"UseNullMove -check 1\"",
    "feature option=\"UseFutility -check 1\"",
    "feature option=\"UseLMR -check 1\"",
    "feature myname=\"Orv v1.06\" done=1"};

bool isEngineMove(const std::string& line) {
  static const std::regex move(R"(^move ([a-h][1-8][a-h][1-8][qrnb]?|O-O|O-O-O)$)");
  return std::regex_match(line, move);
}

std::vector<std::string> withoutThinking(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const auto& l : lines)
    if (!isThinkingLine(l)) kept.push_back(l);
  return kept;
}

struct Transcript {
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> expected;  // after the start line; ANY_MOVE matches any engine move
  int exitStatus;                     // 0 after "quit", 1 at the end of input
  std::vector<std::string> args = {};
};

void runTranscript(const Transcript& t) {
  SCOPED_TRACE(t.name);
  EngineProcess engine(QUIET, t.args);
  for (const auto& line : t.input) engine.send(line);
  engine.closeInput();
  const std::vector<std::string> out = withoutThinking(engine.readAll());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], START);
  std::vector<std::string> rest(out.begin() + 1, out.end());
  ASSERT_EQ(rest.size(), t.expected.size()) << "output:\n" << [&] {
    std::string s;
    for (auto& l : rest) s += l + "\n";
    return s;
  }();
  for (size_t i = 0; i < rest.size(); ++i) {
    if (t.expected[i] == ANY_MOVE)
      EXPECT_TRUE(isEngineMove(rest[i])) << "line " << i << ": " << rest[i];
    else
      EXPECT_EQ(rest[i], t.expected[i]) << "line " << i;
  }
  EXPECT_EQ(engine.waitExit(), t.exitStatus);
}

std::vector<std::string> echoed(const std::vector<std::string>& moves) { return moves; }

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- the command table ---

TEST(ProtocolCommands, TableRows) {
  const Transcript cases[] = {
      {"commands without output",
       {"xboard", "protover 2", "accepted myname", "accepted done", "new", "random", "level 40 0:20 0", "post",
        "hard", "easy", "force", "computer", "draw", "sd 4", "name fairymax", "rating 2000 1800", "nopost",
        "time 100", "otim 100", "white", "black", "undo", "quit"},
       HANDSHAKE,
       0},
      {"first-word commands take arguments",
       {"protover 2 whatever", "accepted anything at all", "sd 99", "name Some Body", "rating 1 2"},
       HANDSHAKE,
       1},
      {"whole-line words with extra blanks are not commands",
       {"post ", "easy ", "go ", " new", "hard x", "quit "},
       {"post ", "Error in fileInt! command: post ", "wrong move or unknown command: post",
        "easy ", "could not parse move: easy ", "wrong move or unknown command: easy",
        "wrong move or unknown command: go",
        " new", "Error in fileInt! command:  new", "wrong move or unknown command: new",
        "hard x", "could not parse move: hard x", "wrong move or unknown command: hard",
        "quit ", "Error in fileInt! command: quit ", "wrong move or unknown command: quit"},
       1},
      {"command words are case sensitive",
       {"NEW", "Quit"},
       {"wrong move or unknown command: NEW", "Quit", "Error in fileInt! command: Quit",
        "wrong move or unknown command: Quit"},
       1},
      {"quit ends at once", {"quit", "e2e4", "new"}, {}, 0},
      {"end of input ends with status 1", {"new"}, {}, 1},
  };
  for (const auto& c : cases) runTranscript(c);
}

TEST(ProtocolCommands, ResultInAnyCaseResetsTheBoard) {
  const Transcript cases[] = {
      {"lower, mixed and upper case",
       {"new", "force", "e2e4", "result 1-0 {White wins}", "e2e4", "rEsUlT", "e2e4", "RESULT 0-1", "e7e5"},
       {"e2e4", "e2e4", "e2e4", "e7e5", "wrong move or unknown command: e7e5"},
       1},
      // The turn token survives: the engine still answers the opponent.
      {"token kept",
       {"new", "time 100", "otim 100", "e2e4", "result 1-0 {x}", "e2e4"},
       {"e2e4", ANY_MOVE, "e2e4", ANY_MOVE},
       1},
  };
  for (const auto& c : cases) runTranscript(c);
}

TEST(ProtocolCommands, IcsLines) {
  runTranscript({"ics",
                 {"new", "result 1-0 {x}", "quit"},
                 {"tellics resume", "tellics seek 1 1 r 1800-9999", "tellics seek 3 0 r 1800-9999",
                  "tellics seek 5 0 r 1800-9999", "tellics say Thanks for playing with me! -Orv v1.06"},
                 0,
                 {"-ics"}});
  runTranscript({"no ics lines without the switch", {"new", "result 1-0 {x}", "quit"}, {}, 0, {}});
}

// --- the turn token ---

TEST(ProtocolTurns, TokenTable) {
  const Transcript cases[] = {
      {"before new the engine plays neither side", {"e2e4", "e7e5", "g1f3"}, {"e2e4", "e7e5", "g1f3"}, 1},
      {"new, then one opponent move: one reply",
       {"new", "time 100", "otim 100", "e2e4"},
       {"e2e4", ANY_MOVE},
       1},
      {"white, then go: the engine moves at once",
       {"new", "white", "time 100", "otim 100", "go"},
       {ANY_MOVE},
       1},
      {"engine as black the way xboard starts it",
       {"new", "force", "time 100", "otim 100", "e2e4", "black", "go"},
       {"e2e4", ANY_MOVE},
       1},
      {"black, then an opponent move",
       {"new", "black", "time 100", "otim 100", "e2e4"},
       {"e2e4", ANY_MOVE},
       1},
      {"force: moves alternate without a search",
       {"new", "force", "e2e4", "e7e5", "g1f3", "b8c6"},
       {"e2e4", "e7e5", "g1f3", "b8c6"},
       1},
      {"force then go searches for the side to move",
       {"new", "force", "time 100", "otim 100", "e2e4", "e7e5", "go"},
       {"e2e4", "e7e5", ANY_MOVE},
       1},
      {"undo with an empty history does nothing",
       {"new", "undo", "time 100", "otim 100", "e2e4"},
       {"e2e4", ANY_MOVE},
       1},
      {"undo takes moves back",
       {"new", "force", "e2e4", "undo", "e2e4", "e7e5", "undo", "undo", "e7e5"},
       {"e2e4", "e2e4", "e7e5", "e7e5", "wrong move or unknown command: e7e5"},
       1},
      {"go then quit",
       {"new", "white", "time 100", "otim 100", "go", "quit"},
       {ANY_MOVE},
       0},
  };
  for (const auto& c : cases) runTranscript(c);
}

// Whole games need the engine's own moves, so this one answers them.
TEST(ProtocolTurns, EngineAndOpponentAlternate) {
  EngineProcess engine(QUIET);
  engine.send("new");
  engine.send("time 100");
  engine.send("otim 100");
  engine.send("white");
  engine.send("go");
  // The engine moves for White; we replay its moves in a second engine in
  // force mode to get a legal answer, then check the first one replies.
  EngineProcess helper(QUIET);
  helper.send("new");
  helper.send("force");
  helper.send("time 100");  // a quick answer: without a clock it thinks for seconds
  helper.send("otim 100");
  for (int i = 0; i < 4; ++i) {
    auto move = engine.readUntil([](const std::string& l) { return l.rfind("move ", 0) == 0; });
    ASSERT_TRUE(move) << "no engine move " << i;
    std::string text = move->substr(5);
    ASSERT_TRUE(isEngineMove(*move)) << *move;
    ASSERT_NE(text[0], 'O');  // castling in the first four moves is impossible
    helper.send(text);
    helper.send("go");
    auto reply = helper.readUntil([](const std::string& l) { return l.rfind("move ", 0) == 0; });
    ASSERT_TRUE(reply);
    helper.send("force");
    engine.send("time 100");
    engine.send("otim 100");
    engine.send(reply->substr(5));
  }
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// --- move notation ---

TEST(ProtocolMoves, EchoRefusalsAndMessages) {
  runTranscript({"move texts",
                 {"new", "force", "e2e5", "O-O", "ex44", "e0e4", "e9e4", "e2i4", "e2e4 and more", "e7e5xyz", "e2e4",
                  "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"},
                 {"e2e5", "wrong move or unknown command: e2e5",
                  "wrong move or unknown command: O-O",
                  "ex44", "could not parse move: ex44", "wrong move or unknown command: ex44",
                  "e0e4", "wrong move or unknown command: e0e4",
                  "e9e4", "wrong move or unknown command: e9e4",
                  "e2i4", "Error in fileInt! command: e2i4", "wrong move or unknown command: e2i4",
                  "e2e4 and more", "e7e5xyz",
                  "e2e4", "wrong move or unknown command: e2e4",
                  "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"},
                 1});
}

TEST(ProtocolMoves, Promotions) {
  // 1. a4 b5 2. axb5 a6 3. bxa6 Bb7 4. axb7 Nc6: the b7 pawn can take on a8.
  const std::vector<std::string> line = {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6"};
  struct Case {
    std::string promotion;
    std::string probe;  // a white move after black's h7h6
    bool accepted;
  };
  const Case cases[] = {
      {"b7a8q", "a8b7", true},   // a queen moves diagonally
      {"b7a8Q", "a8b7", true},
      {"b7a8", "a8b7", true},    // no letter: the first promotion listed, the queen
      {"b7a8qq", "a8b7", true},  // six characters: squares only
      {"b7a8r", "a8b7", false},  // a rook does not
      {"b7a8R", "a8a7", true},
      {"b7a8n", "a8c7", true},
      {"b7a8b", "a8b7", true},
      {"b7a8b", "a8a7", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> input = concat({"new", "force"}, line);
    input = concat(input, {c.promotion, "h7h6", c.probe});
    std::vector<std::string> expected = concat(echoed(line), {c.promotion, "h7h6", c.probe});
    if (!c.accepted) expected.push_back("wrong move or unknown command: " + c.probe);
    runTranscript({c.promotion.c_str(), input, expected, 1});
  }
  std::vector<std::string> input = concat(concat({"new", "force"}, line), {"b7a8x"});
  runTranscript({"unknown promotion letter", input,
                 concat(echoed(line), {"b7a8x", "wrong move or unknown command: b7a8x"}), 1});
}

// Standard commands that Orv does not know must be refused, not fatal.
TEST(ProtocolMoves, UnknownCommandsAreRefusedAndPlayGoesOn) {
  std::vector<std::string> input = {"new", "force"};
  std::vector<std::string> expected;
  for (std::string c : {"pause", "resume", "usermove e2e4", "playother", "?xyz"}) {
    input.push_back(c);
    expected.push_back(c);
    expected.push_back("Error in fileInt! command: " + c);
    expected.push_back("wrong move or unknown command: " + c.substr(0, c.find(' ')));
  }
  input.insert(input.end(), {"e2e4", "e7e5", "quit"});
  expected.insert(expected.end(), {"e2e4", "e7e5"});
  runTranscript({"unknown commands", input, expected, 0});
}

// --- game end ---

TEST(ProtocolGameEnd, ResultLines) {
  const std::vector<std::string> foolsMate = {"f2f3", "e7e5", "g2g4", "d8h4"};
  // Sam Loyd's ten-move stalemate.
  const std::vector<std::string> stalemate = {"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4",
                                              "a6h6", "a5c7", "f7f6", "c7d7", "e8f7", "d7b7", "d8d3",
                                              "b7b8", "d3h7", "b8c8", "f7g6", "c8e6"};
  const std::vector<std::string> knightDance = {"g1f3", "g8f6", "f3g1", "f6g8"};
  const Transcript cases[] = {
      {"fool's mate in force mode",
       concat({"new", "force"}, foolsMate),
       concat(echoed(foolsMate), {"0-1 {Black mates}"}),
       1},
      {"go in a finished game repeats the claim and does not search",
       concat(concat({"new", "force", "time 100"}, foolsMate), {"go", "go"}),
       concat(echoed(foolsMate), {"0-1 {Black mates}", "0-1 {Black mates}", "0-1 {Black mates}"}),
       1},
      {"stalemate", concat({"new", "force"}, stalemate), concat(echoed(stalemate), {"1/2-1/2 {Stalemate}"}), 1},
      {"repetition on the third occurrence",
       concat(concat({"new", "force"}, knightDance), knightDance),
       concat(concat(echoed(knightDance), knightDance), {"1/2-1/2 {Draw by repetition}"}),
       1},
  };
  for (const auto& c : cases) runTranscript(c);
}

TEST(ProtocolGameEnd, OpponentMateStartsNoSearch) {
  // 1. e4 g5 2. d4 f6 3. Qh5#: the opponent mates the engine (Black), which
  // must claim the result instead of searching, then and after "go".
  const std::vector<std::string> moves = {"e2e4", "g7g5", "d2d4", "f7f6"};
  runTranscript({"mated engine",
                 concat(concat({"new", "force"}, moves), {"black", "time 100", "otim 100", "d1h5", "go"}),
                 concat(echoed(moves), {"d1h5", "1-0 {White mates}", "1-0 {White mates}"}),
                 1});
}

// --- failures that must not stop the engine ---

TEST(ProtocolFailures, MalformedArgumentsAndBlankLines) {
  EngineProcess engine(QUIET);
  for (std::string l : {"new", "force", "time abc", "time", "otim 12x", "level 40 5", "level 0 2:xx 0", "level 0 2: 0",
                        "level x 5 0", "level 40 5 y", "", "   ", "\t", "time 99999999999", "e2e4", "quit"})
    engine.send(l);
  engine.closeInput();
  const auto out = withoutThinking(engine.readAll());
  EXPECT_EQ(out, (std::vector<std::string>{START, "e2e4"}));
  EXPECT_EQ(engine.waitExit(), 0);
  const std::string err = engine.errorText();
  EXPECT_FALSE(err.empty());
  EXPECT_NE(err.find("centiseconds out of range: 99999999999"), std::string::npos) << err;
  for (const char* bad : {"not found", "No such file", "Permission denied"}) EXPECT_EQ(err.find(bad), std::string::npos);
}

// With its input closed xboard is gone: a search that would run on (a
// time per move of 24 days, clocks of weeks) ends at once with its move,
// and the process ends.
TEST(ProtocolFailures, EndOfInputEndsASearchWithNoEndOfItsOwn) {
  const std::vector<std::string> clocks[] = {
      {"st 2147483"},
      {"time 214748364", "otim 214748364"},
      {"level 1 35791 0", "time 214748364", "otim 214748364", "sd 99999999999999999999"},
      {"level 0 35791:23 2147483.647", "time 214748364", "otim -214748364"},
  };
  for (const auto& setup : clocks) {
    SCOPED_TRACE(setup.front());
    EngineProcess engine(QUIET);
    engine.send("new");
    engine.send("force");
    for (const auto& l : setup) engine.send(l);
    engine.send("white");
    engine.send("go");
    ASSERT_EQ(engine.readLine(), START);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto closed = std::chrono::steady_clock::now();
    engine.closeInput();
    const auto out = withoutThinking(engine.readAll(5000));
    EXPECT_EQ(engine.waitExit(5000), 1);
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed).count();
    EXPECT_LT(ms, 2000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(isEngineMove(out[0])) << out[0];
    EXPECT_NE(engine.errorText().find("end of input"), std::string::npos);
  }
}

TEST(ProtocolFailures, DecimalIncrementIsAccepted) {
  EngineProcess engine(QUIET);
  for (std::string l : {"level 0 2 0.5", "level 0 4:57 3.0", "level 40 0:20 0", "quit"}) engine.send(l);
  engine.closeInput();
  EXPECT_EQ(withoutThinking(engine.readAll()), (std::vector<std::string>{START}));
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(engine.errorText(), "");
}

TEST(ProtocolFailures, InterruptSignalIsIgnored) {
  EngineProcess engine(QUIET);
  // The start line waits for the first line: it tells xboard from UCI.
  engine.send("new");
  ASSERT_EQ(engine.readLine(), START);
  engine.send("force");
  engine.signal(SIGINT);
  engine.send("e2e4");
  EXPECT_EQ(engine.readLine(), "e2e4");
  engine.signal(SIGINT);
  engine.send("time 100");
  engine.send("otim 100");
  engine.send("go");
  auto move = engine.readUntil([](const std::string& l) { return !isThinkingLine(l); });
  ASSERT_TRUE(move);
  EXPECT_TRUE(isEngineMove(*move)) << *move;
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// A long game must stop taking moves before the board's line is full.
TEST(ProtocolFailures, OverlongGameIsRefusedNotFatal) {
  EngineProcess engine(QUIET);
  engine.send("new");
  engine.send("force");
  const char* dance[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 4096; ++i) engine.send(dance[i % 4]);
  engine.send("quit");
  engine.closeInput();
  const auto out = engine.readAll();
  const auto tooLong = std::count_if(out.begin(), out.end(), [](const std::string& l) {
    return l.rfind("Error", 0) == 0 && l.find("too long") != std::string::npos;
  });
  EXPECT_GT(tooLong, 0);
  for (const auto& l : out) EXPECT_EQ(l.find("llegal"), std::string::npos) << l;
  EXPECT_EQ(engine.waitExit(), 0);
}

// A GUI on Windows ends its lines with CR LF (send adds the LF).
TEST(ProtocolFailures, CarriageReturnBeforeTheLineEnd) {
  runTranscript({"CR LF lines",
                 {"new\r", "force\r", "e2e4\r", "e7e5\r", "white\r", "time 100\r", "otim 100\r",
                  "g1f3\r", "\r", "quit\r"},
                 {"e2e4", "e7e5", "g1f3", ANY_MOVE},
                 0});
}

// Ten million one-letter words: the line is refused like any other
// non-move, play goes on, and the memory it costs stays near its own size.
TEST(ProtocolFailures, HugeLineCostsLittleMemory) {
  auto peakKb = [](const std::string& line) {
    EngineProcess engine(QUIET);
    engine.send("new");
    engine.send("force");
    engine.send(line);
    engine.send("e2e4");
    engine.send("quit");
    std::vector<std::string> out;
    while (auto l = engine.readLine()) out.push_back(l->size() > 100 ? l->substr(0, 100) : *l);
    EXPECT_EQ(engine.waitExit(), 0);
    EXPECT_GE(out.size(), 3u);
    if (out.size() >= 3) {
      EXPECT_EQ(out[out.size() - 2], "wrong move or unknown command: a");
      EXPECT_EQ(out.back(), "e2e4");  // the loop went on
    }
    return engine.maxRssKb();
  };
  std::string huge;
  huge.reserve(20000000);
  for (int i = 0; i < 10000000; ++i) huge += "a ";
  const long small = peakKb("a b c d");
  const long big = peakKb(huge);
  ASSERT_GT(small, 0);
  // The line itself (20 MB), its copy as the current command, the echo and
  // the message that quotes it: well under 200 MB. Splitting every word
  // costs several hundred.
  EXPECT_LT(big - small, 200 * 1024) << "peak " << big << " KB against " << small << " KB";
  std::cout << "peak resident memory: " << small << " KB for a short line, " << big << " KB for 20 MB\n";
}

// --- thinking output switch ---

TEST(ProtocolThinking, PostAndNopost) {
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> input;
    bool thinking;
  };
  const Case cases[] = {
      {"on at start even when the settings say off", "useBook=false\npostThinking=false\n",
       {"new", "time 100", "otim 100", "e2e4"}, true},
      {"nopost", QUIET, {"nopost", "new", "time 100", "otim 100", "e2e4"}, false},
      {"nopost then post", QUIET, {"nopost", "post", "new", "time 100", "otim 100", "e2e4"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine(c.settings);
    for (const auto& l : c.input) engine.send(l);
    engine.closeInput();
    const auto out = engine.readAll();
    EXPECT_EQ(std::any_of(out.begin(), out.end(), isThinkingLine), c.thinking);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), isEngineMove));
  }
}

// --- settings file at start ---

TEST(ProtocolSettings, MessageBeforeTheStartLine) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;
    bool message;
  };
  const Case cases[] = {
      {"no file", std::nullopt, true},
      {"bad number", "useBook=false\nhashsize=lots\n", true},
      {"key without value", "useBook=false\nhashsize=\n", true},
      {"hash size too large", "useBook=false\nhashsize=2000000000\n", true},
      {"good file", "useBook=false\nhashsize=1000\ncontempt=0.5\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine(c.settings);
    engine.send("quit");
    const auto out = engine.readAll();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front() == SETTINGS_MESSAGE, c.message);
    EXPECT_EQ(out.back(), START);
    EXPECT_EQ(engine.waitExit(), 0);
    const std::string err = engine.errorText();
    EXPECT_EQ(err.empty(), !c.message);
    for (const char* bad : {"not found", "No such file", "Permission denied"})
      EXPECT_EQ(err.find(bad), std::string::npos) << err;
  }
}

// --- opening book ---

TEST(ProtocolBook, FirstRepliesComeFromTheBook) {
  const std::string bookFile = std::string(ORV_RUN_DIR) + "/book64d104.bin";
  // The moves the book holds for the position after 1.e4.
  std::vector<std::string> bookReplies;
  {
    std::ostringstream quiet;
    setOutputStreams(&quiet, &quiet);
    Book book;
    ASSERT_TRUE(book.load(bookFile));
    Chessboard board(ORV_RUN_DIR);
    for (Move* m : board.legalMoves())
      if (coordinateText(*m) == "e2e4") board.doMove(m);
    const Book::MoveList* list = book.find(board.getHashKey());
    setOutputStreams(nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    for (const Move* m : *list) bookReplies.push_back("move " + coordinateText(*m));
  }

  EngineProcess engine("bookFile=" + bookFile + "\n");
  engine.send("new");
  engine.send("e2e4");
  engine.send("quit");
  const auto out = engine.readAll();
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[0], "reading bookfile: " + bookFile + "...done.");
  EXPECT_EQ(out[1], START);
  EXPECT_EQ(out[2], "e2e4");
  EXPECT_TRUE(std::regex_match(out[3], std::regex(R"(1 1 1 1.* \([0-9]+\.[0-9]+\))"))) << out[3];
  EXPECT_NE(std::find(bookReplies.begin(), bookReplies.end(), out[4]), bookReplies.end()) << out[4];
}

TEST(ProtocolBook, SwitchedOffBookIsNeitherReadNorMentioned) {
  // The named file does not exist: reading it would print an error line.
  EngineProcess engine("useBook=false\nbookFile=./no-book-here.bin\n");
  engine.send("quit");
  const auto out = engine.readAll();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], START);
  EXPECT_EQ(engine.errorText(), "");
}

// --- the commands a GUI sends for its user's actions ---

TEST(ProtocolUserActions, EditRemoveAndMoveNowWithoutASearch) {
  const Transcript cases[] = {
      {"a refused set-up: a dialog, and no move until a new game",
       {"new", "force", "e2e4", "edit", "#", "Ke1", ".", "e7e5", "undo", "white", "go", "new", "e2e4", "quit"},
       {"e2e4", "tellusererror Orv cannot play the position set up: each side needs exactly one king: "
                "8/8/8/8/8/8/8/4K3 b - - 0 1",
        "Error (no position): e7e5 not played, the position set up was refused",
        "tellusererror Orv plays no move: it refused the position set up (each side needs exactly one king: "
        "8/8/8/8/8/8/8/4K3 b - - 0 1). Set up a legal position or start a new game.",
        "e2e4", ANY_MOVE},
       0},
      // xboard's Black-to-move set-up: a dummy move, then the pieces.
      {"Black to move mates in one from a set-up",
       {"new", "force", "a2a3", "edit", "#", "Kg1", "Pf2", "Pg2", "Ph2", "c", "Ra8", "Kg8", ".", "time 1000",
        "otim 1000", "go", "quit"},
       {"a2a3", "move a8a1", "0-1 {Black mates}"},
       0},
      {"edit mode complains about what is not a piece on a square",
       {"edit", "e2e4", "Pa2", "c", "Pa7", ".", "quit"},
       {"Error (edit mode): not a piece on a square: e2e4"},
       0},
      {"remove in the middle of a game",
       {"new", "time 30", "otim 30", "e2e4", "remove", "d2d4", "remove", "remove", "g1f3", "quit"},
       {"e2e4", ANY_MOVE, "d2d4", ANY_MOVE, "g1f3", ANY_MOVE},
       0},
      {"move now, st and exit outside a search do nothing",
       {"?", "st 2", "exit", ".", "st", "quit"},
       {"wrong move or unknown command: ."},
       0},
  };
  for (const auto& c : cases) runTranscript(c);
}

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// "?" arrives while the engine thinks on a long clock: the move comes at once.
TEST(ProtocolUserActions, MoveNowStopsTheSearch) {
  EngineProcess engine(QUIET);
  for (const char* l : {"new", "force", "level 1 10 0", "time 60000", "otim 60000", "white", "go"}) engine.send(l);
  ASSERT_EQ(engine.readLine(), START);  // printed once the first line is in
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto asked = Clock::now();
  engine.send("?");
  const auto move = engine.readUntil(isEngineMove);
  const long long latency = msSince(asked);
  ASSERT_TRUE(move.has_value());
  std::cout << "[ move now ] the move came " << latency << " ms after '?'\n";
  EXPECT_LT(latency, 150);
  // The lines sent meanwhile were kept in order: the game goes on.
  engine.send("force");
  engine.send("e7e5");
  EXPECT_EQ(engine.readLine(), "e7e5");
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(ProtocolUserActions, StGivesAboutThatManySecondsPerMove) {
  EngineProcess engine(QUIET);
  for (const char* l : {"new", "st 1", "time 100", "otim 100"}) engine.send(l);
  ASSERT_EQ(engine.readLine(), START);  // printed once the first line is in
  for (const char* reply : {"e2e4", "d2d4"}) {
    const auto start = Clock::now();
    engine.send(reply);
    const auto move = engine.readUntil(isEngineMove);
    const long long ms = msSince(start);
    ASSERT_TRUE(move.has_value());
    std::cout << "[ st 1 ] the move came after " << ms << " ms\n";
    // The move is due 100 ms before the second is over.
    EXPECT_GE(ms, 850);
    EXPECT_LE(ms, 1000);
  }
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// Thinking lines whose principal variation starts with a move from rank 7 or
// 8 (Black's, in the opening) show that the search follows the board.
bool blackPvLine(const std::string& l) {
  static const std::regex black(R"(^\d+ -?\d+ \d+ \d+ [NBRQK]?[a-h][78].*)");
  return std::regex_match(l, black);
}

TEST(ProtocolUserActions, AnalysisRestartsOnEveryNewPosition) {
  EngineProcess engine(QUIET);
  std::vector<std::string> seen;
  for (const char* l : {"new", "force", "post", "analyze"}) engine.send(l);
  ASSERT_EQ(engine.readLine(), START);  // printed once the first line is in
  ASSERT_TRUE(engine.readUntil(isThinkingLine, &seen, 5000).has_value());
  engine.send(".");
  engine.send("e2e4");
  ASSERT_TRUE(engine.readUntil(blackPvLine, &seen, 5000).has_value());
  engine.send("undo");
  ASSERT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l) && !blackPvLine(l); }, &seen,
                               5000)
                  .has_value());
  engine.send("exit");
  engine.send("quit");
  for (const auto& l : engine.readAll()) seen.push_back(l);
  EXPECT_EQ(engine.waitExit(), 0);
  for (const auto& l : seen) {
    EXPECT_FALSE(l.rfind("move", 0) == 0) << l;
    EXPECT_TRUE(isThinkingLine(l) || l == "e2e4") << l;
  }
}

}  // namespace
}  // namespace orv::test
