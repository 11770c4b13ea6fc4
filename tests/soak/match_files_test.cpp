// Reading a match's files: the PGN xboard saved, xboard's debug log and
// Orv's memory records. The log lines are xboard 4.9's own.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "soak/match_files.h"

namespace orv {
namespace {

std::vector<PgnGame> pgnGames(const std::string& text) {
  std::istringstream in(text);
  return readPgnGames(in);
}

TEST(SoakPgn, EachGameHasItsPlayersResultAndLastComment) {
  const std::string pgn =
      "[Event \"Computer Chess Game\"]\n"
      "[Site \"host\"]\n"
      "[White \"Orv v1.06\"]\n"
      "[Black \"Fairy-Max 5.0b\"]\n"
      "[Result \"1-0\"]\n"
      "[FEN \"r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1\"]\n"
      "\n"
      "1. Nc3 {+0.12/7 0.3} b5 {-0.08/5} 2. Bb3 {first\n"
      "line, second line} b4 3. Nd5 {White mates}\n"
      "1-0\n"
      "\n"
      "[Event \"Computer Chess Game\"]\n"
      "[White \"Fairy-Max 5.0b\"]\n"
      "[Black \"Orv v1.06\"]\n"
      "[Result \"*\"]\n"
      "\n"
      "1. e4 {+0.10/5} e5 {unclosed *\n";
  const std::vector<PgnGame> games = pgnGames(pgn);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].white, "Orv");  // the first word of the name
  EXPECT_EQ(games[0].black, "Fairy-Max");
  EXPECT_EQ(games[0].result, "1-0");
  EXPECT_EQ(games[0].reason, "White mates");
  EXPECT_EQ(games[1].white, "Fairy-Max");
  EXPECT_EQ(games[1].result, "*");
  EXPECT_EQ(games[1].reason, "+0.10/5");  // the last complete comment

  // A comment over two lines is read joined by a blank.
  const std::vector<PgnGame> split = pgnGames("[Event \"x\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"0-1\"]\n"
                                              "1. e4 {White\nresigns} 0-1\n");
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(split[0].reason, "White resigns");

  // No White tag, no game; no file, no games; bytes of another kind read past.
  EXPECT_TRUE(pgnGames("[Event \"x\"]\n[Black \"B\"]\n[Result \"1-0\"]\n").empty());
  EXPECT_TRUE(pgnGames("").empty());
  EXPECT_EQ(pgnGames(std::string("[Event \"x\"]\n[White \"A\0B\"]\n{\xff\xfe}", 30)).size(), 1u);
}

TEST(SoakPgn, SavedGamesAreTheResultTags) {
  std::istringstream pgn("[Result \"1-0\"]\n[Result \"*\"]\n [Result \"0-1\"]\n[ResultX]\n");
  EXPECT_EQ(countSavedGames(pgn), 2);
}

TEST(SoakMemory, RecordAndItsExitStatus) {
  struct Case {
    const char* text;
    const char* peak;
    const char* status;
    bool normal;
  };
  const Case cases[] = {
      {"42116 running\n", "42116", "running", true},
      {"63304 0\n", "63304", "0", true},
      {"63304 1\n", "63304", "1", true},      // the GUI closed the pipe
      {"63304 141\n", "63304", "141", true},  // SIGPIPE
      {"63304 143\n", "63304", "143", true},  // xboard's TERM
      {"63304 137\n", "63304", "137", true},  // xboard's KILL
      {"63304 139\n", "63304", "139", false},  // SIGSEGV
      {"63304 134", "63304", "134", false},    // SIGABRT, no line end
      {"63304 2\n", "63304", "2", false},      // an error exit
      {"  7 0 \n", "7", "0", true},
      {"63304\t0\r\n", "63304", "0", true},  // a Windows line end is no part of the status
      {"7 running late\n", "7", "running late", false},
      {"", "", "", false},  // written but empty
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    const MemoryRecord r = readMemoryRecord(in);
    EXPECT_EQ(r.peakKb, c.peak) << c.text;
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(exitIsNormal(r.status), c.normal) << c.text;
  }
}

TEST(SoakLog, OrvsMovesAreTimedFromTheLastLineXboardSentIt) {
  const std::string log =
      "12870 >second: .\n"
      "Two Machines\n"
      "New game (1): Fairy-Max 5.0b-Orv v1.06 (w)\n"
      "13087 >second: time 1000\n"
      "13088 >second: b1c3\n"
      "13088 >second: go\n"
      "13175 <second: b1c3\n"
      "13175 <second: move b7b5\n"  // 87 ms
      "13378 >second: a4b3\n"
      "14479 <second: move b5b4\n"  // 1101 ms: over
      "14479 <second: move c7c6\n"  // nothing sent since: not timed
      "14500 >first : go\n"
      "New game (2): Orv v1.06-Fairy-Max 5.0b (w)\n"
      "20000 >second : go\n"
      "21000 <second :  move e2e4\n"  // 1000 ms: at the limit, not over it
      "21000 >second: e7e5\n"
      "21500 <second: moves e2e4\n"  // not a move line
      "22100 <second: move g1f3\n";  // 1100 ms from 21000
  std::istringstream in(log);
  const std::map<int, SlowMoves> games = readSlowMoves(in, 1000);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games.at(1).slowestMs, 1101);
  EXPECT_EQ(games.at(1).over, 1);
  EXPECT_EQ(games.at(2).slowestMs, 1100);
  EXPECT_EQ(games.at(2).over, 1);

  // Moves before the first game are not timed; a game with no move is 0 ms.
  std::istringstream early("100 >second: go\n2000 <second: move e2e4\nNew game (1): x\n");
  const std::map<int, SlowMoves> none = readSlowMoves(early, 1000);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.at(1).slowestMs, 0);
  EXPECT_EQ(none.at(1).over, 0);

  // A log time too long for 64 bits reads as the latest time there is; a
  // signed or blank-led time is no log line.
  std::istringstream huge("New game (1): x\n100 >second: go\n99999999999999999999 <second: move e2e4\n"
                          "200 >second: go\n-900 <second: move e7e5\n +900 <second: move d7d5\n");
  const std::map<int, SlowMoves> late = readSlowMoves(huge, 1000);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late.at(1).slowestMs, std::numeric_limits<int64_t>::max() - 100);
  EXPECT_EQ(late.at(1).over, 1);
}

TEST(SoakLog, WhyGamesWereNeverSaved) {
  using Kind = UnsavedCause::Kind;
  struct Case {
    const char* log;
    Kind kind;
    const char* text;
    const char* who;
  };
  const Case cases[] = {
      // A lost connection, the first in the log, wins over everything else.
      {"5000 >first : ping 3\n"
       "6000 <second: move e7e5\nForfeit due to invalid move: e7e5 (e7e5) res=1\n"
       "Error writing to second chess program\nError writing to first chess program\n",
       Kind::Crash, "Error writing to second chess program", "Error writing to second chess program"},
      // A refused move, with the engine that sent it.
      {"6000 <second: move e7e5\n7000 <first : move e7e5\n"
       "Forfeit due to invalid move: e7e5 (e7e5) res=1\n",
       Kind::Illegal, "Forfeit due to invalid move: e7e5", "<first : move e7e5"},
      {"6000 <second: move a7a8q\nForfeit due to invalid move: a1a2 x\nForfeit due to invalid move: a7a8q (a7a8q)\n",
       Kind::Illegal, "Forfeit due to invalid move: a7a8q", "<second: move a7a8q"},
      {"Forfeit due to invalid move: O-O\n", Kind::Illegal, "Forfeit due to invalid move: ", ""},
      // A ping the engine never answered; answered pings are forgotten.
      {"7778 >first : ping 1\n7778 >second: ping 2\n10013 <first : pong 1\n10017 <second: pong 2\n"
       "12000 >second: ping 3\n12001 <second: pong 2\n",
       Kind::Stall, "second engine never answered ping 3", "second engine never answered ping 3"},
      {"7778 >first : ping 4\n7778 >second: ping 5\n", Kind::Stall, "first engine never answered ping 4",
       "first engine never answered ping 4"},
      {"7778 >first : ping 4\n7779 >first : ping 5\n7800 <first : pong 4\n", Kind::Stall,
       "first engine never answered ping 5", "first engine never answered ping 5"},
      {"7778 >first :  ping 4\n", Kind::Stall, "", ""},  // not xboard's ping line
      // An answer that ends in a carriage return answers the ping all the same.
      {"7778 >second: ping 6\n10017 <second: pong 6\r\n", Kind::Stall, "", ""},
      // Nobody moved and nothing went wrong that the log tells.
      {"Two Machines\nNew game (1): x\n", Kind::Stall, "", ""},
      {"", Kind::Stall, "", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.log);
    const UnsavedCause cause = readUnsavedCause(in);
    EXPECT_EQ(cause.kind, c.kind) << c.log;
    EXPECT_EQ(cause.text, c.text) << c.log;
    EXPECT_EQ(cause.who, c.who) << c.log;
  }
}

TEST(SoakLoad, LowestAndHighestSampleAsWritten) {
  std::istringstream in("3.21\n11.05\n0.98\n10.5\n");
  const std::optional<LoadRange> range = readLoadRange(in);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->lowest, "0.98");
  EXPECT_EQ(range->highest, "11.05");  // by number, not by text
  std::istringstream none("");
  EXPECT_FALSE(readLoadRange(none));
}

}  // namespace
}  // namespace orv
