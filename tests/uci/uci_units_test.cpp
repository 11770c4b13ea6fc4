// The UCI front end's pure parts: "go" parameters, the clock mapping onto
// the engine's budget, the score text, and FEN positions from a game.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "search/orv.h"
#include "search/time_manager.h"
#include "uci/uci_go.h"
#include "uci/uci_info.h"
#include "uci/uci_orv.h"
#include "util/output.h"

namespace orv {
namespace {

Chessboard& board() {
  static Chessboard b(".");
  return b;
}

TEST(UciGo, ParsesEveryParameterAndSkipsJunk) {
  const GoParams p = parseGo(
      "wtime 60000 btime 55000 winc 1000 binc 900 movestogo 12 depth 7 nodes 5000 mate 3 movetime 250 "
      "ponder infinite bogus 17 searchmoves e2e4 d2d4 wtime x");
  EXPECT_EQ(p.wtime, 60000);
  EXPECT_EQ(p.btime, 55000);
  EXPECT_EQ(p.winc, 1000);
  EXPECT_EQ(p.binc, 900);
  EXPECT_EQ(p.movestogo, 12);
  EXPECT_EQ(p.depth, 7);
  EXPECT_EQ(p.nodes, 5000);
  EXPECT_EQ(p.mate, 3);
  EXPECT_EQ(p.movetime, 250);
  EXPECT_TRUE(p.ponder);
  EXPECT_TRUE(p.infinite);
  EXPECT_EQ(p.searchmoves, (std::vector<std::string>{"e2e4", "d2d4"}));

  const GoParams empty = parseGo("");
  EXPECT_EQ(empty.wtime, -1);
  EXPECT_FALSE(empty.infinite);
  EXPECT_EQ(parseGo("wtime -300").wtime, 0);  // a flagged clock reads as empty
}

// Every number is clamped where it is read, before anything is worked out
// from it: "mate N" becomes a depth of 2N, a clock a 32-bit budget.
TEST(UciGo, NumbersAreClampedBeforeUse) {
  constexpr int64_t most = GoParams::MAX_VALUE;
  constexpr int64_t mostNodes = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* go;
    int64_t GoParams::*field;
    int64_t expected;
  };
  const Case cases[] = {
      {"mate 9223372036854775807", &GoParams::mate, most},
      {"mate 99999999999999999999999", &GoParams::mate, most},
      {"depth 9223372036854775807", &GoParams::depth, most},
      {"wtime 9223372036854775807", &GoParams::wtime, most},
      {"btime 2147483648", &GoParams::btime, most},
      {"winc 99999999999999999999", &GoParams::winc, most},
      {"binc -99999999999999999999", &GoParams::binc, 0},
      {"movestogo 9223372036854775807", &GoParams::movestogo, most},
      {"movetime 9223372036854775807", &GoParams::movetime, most},
      {"nodes 9223372036854775807", &GoParams::nodes, mostNodes},
      {"nodes 99999999999999999999", &GoParams::nodes, mostNodes},
      {"mate -5", &GoParams::mate, 0},
      {"depth 2147483647", &GoParams::depth, most},
      {"depth 12", &GoParams::depth, 12},
      // Not numbers: left as not given.
      {"mate 1e9", &GoParams::mate, -1},
      {"depth +5", &GoParams::depth, -1},
      {"nodes -", &GoParams::nodes, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    EXPECT_EQ(parseGo(c.go).*c.field, c.expected);
  }
  // The clock of the largest numbers fits the engine's 32-bit times.
  const ClockState clock = clockFor(parseGo("wtime 9223372036854775807 btime 9223372036854775807 "
                                            "winc 9223372036854775807 movestogo 9223372036854775807"),
                                    true, 4000);
  EXPECT_EQ(clock.orvsTime, most);
  EXPECT_EQ(clock.oppTime, most);
  EXPECT_EQ(clock.time_inc, most);
  EXPECT_GT(clock.time_moves, 0);
}

// A GUI may send a line of millions of searchmoves words; only as many are
// kept as a position can have moves.
TEST(UciGo, SearchmovesKeptUpToAPositionsWorth) {
  std::string line = "depth 3 searchmoves";
  for (int i = 0; i < 100000; ++i) line += " e2e4";
  const GoParams p = parseGo(line);
  EXPECT_EQ(p.searchmoves.size(), GoParams::MAX_SEARCHMOVES);
  EXPECT_EQ(p.depth, 3);
}

// Each side's own clock and increment: White's when White is to move,
// Black's when Black is. Every value differs, so a swap anywhere shows.
TEST(UciGo, EachSideReadsItsOwnClockAndIncrement) {
  const GoParams p = parseGo("wtime 61000 btime 47000 winc 3000 binc 900");
  struct Case {
    bool white;
    int32_t movenr;
    int32_t mine, theirs, inc;
    int32_t budget;
  };
  const Case cases[] = {
      // Sudden death share of the clock, plus 2/3 of the increment.
      {true, 1, 61000, 47000, 3000, 61000 / 60 + 2 * (3000 / 3)},
      {false, 2, 47000, 61000, 900, 47000 / 60 + 2 * (900 / 3)},
      {true, 41, 61000, 47000, 3000, 61000 / 35 + 2 * (3000 / 3)},
      {false, 42, 47000, 61000, 900, 47000 / 35 + 2 * (900 / 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.white ? "White" : "Black");
    SCOPED_TRACE(c.movenr);
    const ClockState clock = clockFor(p, c.white, c.movenr);
    EXPECT_EQ(clock.orvsTime, c.mine);
    EXPECT_EQ(clock.oppTime, c.theirs);
    EXPECT_EQ(clock.time_inc, c.inc);
    EXPECT_EQ(maxTimeFor(clock, clock.orvsTime, clock.oppTime, c.movenr, c.white, 0.0f), c.budget);
  }
  // An increment given for one side only is that side's alone.
  const GoParams whiteOnly = parseGo("wtime 61000 btime 61000 winc 3000");
  EXPECT_EQ(clockFor(whiteOnly, true, 1).time_inc, 3000);
  EXPECT_EQ(clockFor(whiteOnly, false, 2).time_inc, 0);
  const GoParams blackOnly = parseGo("wtime 61000 btime 61000 binc 3000");
  EXPECT_EQ(clockFor(blackOnly, true, 1).time_inc, 0);
  EXPECT_EQ(clockFor(blackOnly, false, 2).time_inc, 3000);
}

TEST(UciGo, ClockMapsOntoTheEnginesBudget) {
  struct Case {
    const char* go;
    bool white;
    int movenr;
    int32_t budget;  // what the engine's own budget makes of it
  };
  const Case cases[] = {
      // Sudden death: the engine's whole-game share, as for xboard "level 0".
      {"wtime 60000 btime 60000", true, 1, 60000 / 60},
      {"wtime 60000 btime 30000", false, 2, 30000 / 60},
      // With an increment: + 2/3 of it once the clock exceeds inc + 20 s.
      {"wtime 60000 btime 60000 winc 3000 binc 3000", true, 41, 60000 / 35 + 2000},
      // movestogo: time left / (movestogo + 1), whatever the move number.
      {"wtime 40000 btime 40000 movestogo 39", true, 1, 1000},
      {"wtime 40000 btime 40000 movestogo 39", false, 60, 1000},
      {"wtime 40000 btime 40000 movestogo 39", true, 161, 1000},
      {"wtime 9000 btime 9000 movestogo 1", true, 79, 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    SCOPED_TRACE(c.movenr);
    const ClockState clock = clockFor(parseGo(c.go), c.white, c.movenr);
    EXPECT_EQ(maxTimeFor(clock, clock.orvsTime, clock.oppTime, c.movenr, c.white, 0.0f), c.budget);
  }
}

TEST(UciInfo, ScoresFromTheSideToMove) {
  Chessboard& b = board();
  ASSERT_TRUE(b.setGamePosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  std::vector<Move*> none;
  EXPECT_EQ(uciScore(1.25f, none, b), "cp 125");
  EXPECT_EQ(uciScore(-0.019f, none, b), "cp -1");
  EXPECT_EQ(uciScore(0.005f, none, b), "cp 0");
}

TEST(UciInfo, MateDistanceComesFromTheProvingLine) {
  Chessboard& b = board();
  // White mates with Ra8 at once; the kings can step aside and back.
  ASSERT_TRUE(b.setGamePosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"));
  const auto move = [&](const char* text) {
    for (Move* m : b.legalMoves())
      if (coordinateText(*m) == text) return m;
    ADD_FAILURE() << text;
    return static_cast<Move*>(nullptr);
  };
  Move* ra8 = move("a1a8");
  ASSERT_NE(ra8, nullptr);
  std::vector<Move*> pv = {ra8};
  EXPECT_EQ(uciScore(Orv::INFINITE, pv, b), "mate 1");
  // A line that does not end in mate gives no distance: a bound.
  std::vector<Move*> cut;
  EXPECT_EQ(uciScore(Orv::INFINITE, cut, b), "cp 32000 lowerbound");
  EXPECT_EQ(uciScore(-Orv::INFINITE, cut, b), "cp -32000 upperbound");
  // A line that goes round a repetition before its mate is shown up to the
  // repeating move, and its length is no mate distance.
  Move* kf1 = move("g1f1");
  ASSERT_TRUE(b.doMove(kf1));
  Move* kf8 = move("g8f8");
  ASSERT_TRUE(b.doMove(kf8));
  Move* kg1 = move("f1g1");
  ASSERT_TRUE(b.doMove(kg1));
  Move* kg8 = move("f8g8");
  for (int i = 0; i < 3; ++i) b.undoMove();
  std::vector<Move*> loop = {kf1, kf8, kg1, kg8, ra8};
  EXPECT_EQ(showablePlies(loop, b), 3);
  EXPECT_EQ(uciScore(Orv::INFINITE, loop, b), "cp 32000 lowerbound");
  EXPECT_EQ(b.movenr, 1);  // the board is left as found
}

// UCI move text against the legal moves: the promotion letter in either
// case, and a promotion written without one taken as the queen's.
TEST(UciMoves, TextNamesTheLegalMove) {
  Chessboard& b = board();
  // White: a pawn on e7 with e8 free and d8 to take; Black: a pawn on b2.
  ASSERT_TRUE(b.setGamePosition("3r2k1/4P3/8/8/8/8/1p6/4K3 w - - 0 1"));
  struct Case {
    const char* text;
    bool found;
    char promotion;  // upper or lower case as the board keeps it, compared without case
    bool capture;
  };
  const Case cases[] = {
      {"e7e8", true, 'q', false}, {"e7e8q", true, 'q', false}, {"e7e8Q", true, 'q', false},
      {"e7e8r", true, 'r', false}, {"e7e8b", true, 'b', false}, {"e7e8n", true, 'n', false},
      {"e7d8", true, 'q', true},  {"e7d8n", true, 'n', true},  {"e7e8k", false, 0, false},
      {"e7e8p", false, 0, false}, {"e1e2q", false, 0, false},  {"e7f8", false, 0, false},
      {"e7e8qq", false, 0, false}, {"e7", false, 0, false},    {"", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Move* m = findUciMove(b, c.text);
    ASSERT_EQ(m != nullptr, c.found);
    if (!m) continue;
    EXPECT_TRUE(m->promote);
    EXPECT_EQ(std::tolower(static_cast<unsigned char>(m->promotion)), c.promotion);
    EXPECT_EQ(m->capture != '.', c.capture);
  }
  // Black's promotion without a letter is Black's queen.
  ASSERT_TRUE(b.setGamePosition("4k3/8/8/8/8/8/1p6/4K3 b - - 0 1"));
  const Move* black = findUciMove(b, "b2b1");
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->promotion, 'Q');
  EXPECT_EQ(coordinateText(*black), "b2b1q");
}

// In UCI mode nothing but UCI lines reaches standard output: a diagnostic
// from anywhere in the engine goes out as an info string.
TEST(UciOutput, EveryOtherLineBecomesAnInfoString) {
  std::ostringstream out, err;
  setOutputStreams(&out, &err);
  setUciOutput(true);
  printLine("Error (line too long): move e2e4 refused");
  printLine("ERROR: could not read wqmoves.bin");
  printLine("bestmove e2e4 ponder e7e5");
  printLine("info depth 3 score cp 10");
  printLine("readyok");
  printLine("identity");
  printPartial("reading bookfile: b.bin...");
  printLine("done.");
  printError("a failure described on standard error");
  setUciOutput(false);
  printLine("feature done=1");
  setOutputStreams(nullptr, nullptr);
  EXPECT_EQ(out.str(),
            "info string Error (line too long): move e2e4 refused\n"
            "info string ERROR: could not read wqmoves.bin\n"
            "bestmove e2e4 ponder e7e5\n"
            "info depth 3 score cp 10\n"
            "readyok\n"
            "info string identity\n"
            "info string reading bookfile: b.bin...done.\n"
            "feature done=1\n");
  EXPECT_EQ(err.str(), "a failure described on standard error\n");
}

TEST(UciHash, MegabytesAndEntries) {
  // The table for Hash N never takes more than N MB, and not much less: the
  // bucket count jumps (a prime off a power of two), so up to a fifth of
  // the budget may stay unused.
  constexpr int64_t MB = 1024 * 1024;
  for (int64_t mb : {1, 2, 16, 64, 100, 1000, 1024, 4096}) {
    const int32_t entries = UCIOrv::entriesForMb(mb);
    EXPECT_LE(Orv::tableBytes(entries), mb * MB) << mb;
    EXPECT_GT(Orv::tableBytes(entries), mb * MB * 3 / 4) << mb;
    EXPECT_GT(Orv::tableBytes(entries + 1), mb * MB) << mb << ": the largest size that fits";
    EXPECT_LE(UCIOrv::mbForEntries(entries), mb);
  }
  EXPECT_EQ(UCIOrv::mbForEntries(300000), (Orv::tableBytes(300000) + MB / 2) / MB);
}

TEST(GamePosition, CountersGiveTheHistoryItsLength) {
  struct Case {
    const char* fen;
    int movenr;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 3},  // a double push needs two entries
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 3},
      {"8/8/4k3/8/8/4K3/8/8 b - - 10 30", 60},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 500", Chessboard::FEN_HISTORY_CAP + 1},
      {"8/8/4k3/8/8/4K3/8/8 w - -", 1},  // counters may be missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    std::string error;
    ASSERT_TRUE(board().setGamePosition(c.fen, &error)) << error;
    EXPECT_EQ(board().movenr, c.movenr);
  }
  std::string error;
  EXPECT_FALSE(board().setGamePosition("8/8/4k3/8/8/4K3/8/8 w - - x 1", &error));
}

TEST(GamePosition, TheHalfMoveClockCountsForTheFiftyMoveRule) {
  Chessboard& b = board();
  // Rooks shuffle: quiet moves only.
  const std::vector<std::string> shuffle = {"a1a2", "h8h7", "a2a1", "h7h8"};
  std::size_t played = 0;
  auto play = [&](int plies) {
    for (int k = 0; k < plies; ++k, ++played) {
      Move* found = nullptr;
      for (Move* m : b.legalMoves())
        if (coordinateText(*m) == shuffle[played % 4]) found = m;
      ASSERT_NE(found, nullptr);
      ASSERT_TRUE(b.doMove(found));
    }
  };
  ASSERT_TRUE(b.setGamePosition("4k2r/8/8/8/8/8/8/R3K3 w - - 96 70"));
  play(3);
  EXPECT_FALSE(b.isDrawByFiftyMoves());
  play(1);  // 96 + 4 quiet half-moves
  EXPECT_TRUE(b.isDrawByFiftyMoves());
  // The same moves from a clock of 0 are far from the rule.
  ASSERT_TRUE(b.setGamePosition("4k2r/8/8/8/8/8/8/R3K3 w - - 0 70"));
  played = 0;
  play(6);
  EXPECT_FALSE(b.isDrawByFiftyMoves());
}

}  // namespace
}  // namespace orv
