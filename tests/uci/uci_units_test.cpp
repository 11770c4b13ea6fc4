// The UCI front end's pure parts: "go" parameters, the clock mapping onto
// the engine's budget, the score text, and FEN positions from a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/orv.h"
#include "search/time_manager.h"
#include "uci/uci_go.h"
#include "uci/uci_info.h"
#include "uci/uci_orv.h"

namespace orv {
namespace {

Chessboard& board() {
  static Chessboard b(".");
  return b;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

TEST(UciGo, ParsesEveryParameterAndSkipsJunk) {
  const GoParams p = parseGo(words(
      "wtime 60000 btime 55000 winc 1000 binc 900 movestogo 12 depth 7 nodes 5000 mate 3 movetime 250 "
      "ponder infinite bogus 17 searchmoves e2e4 d2d4 wtime x"));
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

  const GoParams empty = parseGo({});
  EXPECT_EQ(empty.wtime, -1);
  EXPECT_FALSE(empty.infinite);
  EXPECT_EQ(parseGo(words("wtime -300")).wtime, 0);  // a flagged clock reads as empty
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
    const ClockInputs in = clockInputs(parseGo(words(c.go)), c.white, c.movenr);
    ClockState s{in.orvsTime, in.oppTime, in.moves, in.base, in.inc};
    EXPECT_EQ(maxTimeFor(s, in.orvsTime, in.oppTime, c.movenr, c.white, 0.0f), c.budget);
  }
}

TEST(UciInfo, ScoresFromTheSideToMove) {
  Chessboard& b = board();
  ASSERT_TRUE(b.setGamePosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  std::vector<Move*> none;
  EXPECT_EQ(uciScore(1.25f, none, 4, b), "cp 125");
  EXPECT_EQ(uciScore(-0.019f, none, 4, b), "cp -1");
  EXPECT_EQ(uciScore(0.005f, none, 4, b), "cp 0");
}

TEST(UciInfo, MateDistanceComesFromTheProvingLine) {
  Chessboard& b = board();
  // White mates with Ra8 at once.
  ASSERT_TRUE(b.setGamePosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"));
  Move* ra8 = nullptr;
  for (Move* m : b.legalMoves())
    if (uciMove(*m) == "a1a8") ra8 = m;
  ASSERT_NE(ra8, nullptr);
  std::vector<Move*> pv = {ra8};
  EXPECT_EQ(uciScore(Orv::INFINITE, pv, 2, b), "mate 1");
  // A line that does not end in mate is bounded by the depth.
  std::vector<Move*> cut;
  EXPECT_EQ(uciScore(Orv::INFINITE, cut, 5, b), "mate 3");
  EXPECT_EQ(uciScore(-Orv::INFINITE, cut, 4, b), "mate -2");
  EXPECT_EQ(b.movenr, 1);  // the board is left as found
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
        if (uciMove(*m) == shuffle[played % 4]) found = m;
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
