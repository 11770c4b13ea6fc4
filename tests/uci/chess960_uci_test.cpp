// UCI_Chess960: announced off, and once on, castling is read and written as
// the king taking its own rook, by both searches; go perft counts; the book
// stays out of such games.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
auto isBestmove = [](const std::string& l) { return startsWith(l, "bestmove "); };
auto isReadyok = [](const std::string& l) { return l == "readyok"; };

// White mates only by castling long: the king g1 to c1, the rook f1 to d1
// (stockfish agrees: every other move leaves Black alive).
const std::string MATE_BY_CASTLING = "8/8/8/4Q3/8/1P1k4/8/5RK1 w F - 0 1";

TEST(UciChess960, EverySearchCastlesByTakingItsRook) {
  for (const char* search : {"classic", "strong"}) {
    SCOPED_TRACE(search);
    EngineProcess p(std::string("useBook=false\nsearch=") + search + "\n");
    p.send("uci");
    std::vector<std::string> hello;
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &hello));
    EXPECT_NE(std::find(hello.begin(), hello.end(), "option name UCI_Chess960 type check default false"), hello.end());
    // Off: the Shredder-FEN field is no standard FEN.
    p.send("position fen " + MATE_BY_CASTLING);
    p.send("go depth 3");
    std::vector<std::string> seen;
    ASSERT_TRUE(p.readUntil(isBestmove, &seen));
    EXPECT_EQ(seen.back(), "bestmove 0000");
    p.send("setoption name UCI_Chess960 value true");
    p.send("position fen " + MATE_BY_CASTLING);
    p.send("go depth 3");
    seen.clear();
    const auto best = p.readUntil(isBestmove, &seen);
    ASSERT_TRUE(best);
    EXPECT_TRUE(startsWith(*best, "bestmove g1f1")) << *best;
    // The move read back ends the game.
    p.send("position fen " + MATE_BY_CASTLING + " moves g1f1");
    p.send("go perft 1");
    p.send("isready");
    seen.clear();
    ASSERT_TRUE(p.readUntil(isReadyok, &seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "info string Nodes searched: 0"), seen.end());
    p.send("quit");
    EXPECT_EQ(p.waitExit(), 0);
  }
}

TEST(UciChess960, GoPerftCountsEachRootMoveAndTheTotal) {
  EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  p.send("setoption name UCI_Chess960 value true");
  // King and rook side by side, both sides free to castle both ways
  // (stockfish: 26 moves, 473 at depth 2).
  p.send("position fen 1r2k2r/1p6/8/8/8/8/1P6/RK5R w HAhb - 0 1");
  p.send("go perft 2");
  p.send("isready");
  std::vector<std::string> seen;
  ASSERT_TRUE(p.readUntil(isReadyok, &seen));
  int roots = 0;
  bool castles[2] = {false, false};
  for (const std::string& l : seen) {
    if (!startsWith(l, "info string ") || l.find(": ") == std::string::npos || startsWith(l, "info string Nodes")) continue;
    ++roots;
    castles[0] = castles[0] || startsWith(l, "info string b1a1: ");
    castles[1] = castles[1] || startsWith(l, "info string b1h1: ");
  }
  EXPECT_EQ(roots, 26);
  EXPECT_TRUE(castles[0] && castles[1]);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "info string Nodes searched: 473"), seen.end());
  // A depth out of range is refused in words, with no count.
  p.send("go perft 0");
  p.send("isready");
  seen.clear();
  ASSERT_TRUE(p.readUntil(isReadyok, &seen));
  EXPECT_TRUE(startsWith(seen.front(), "info string go perft needs a depth")) << seen.front();
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

TEST(UciChess960, TheBookStaysOutOfChess960Games) {
  EngineProcess p(std::nullopt);  // the default book
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  auto answer = [&](const std::string& setup) {
    p.send(setup);
    p.send("position startpos");
    p.send("go wtime 2000 btime 2000");
    std::vector<std::string> seen;
    EXPECT_TRUE(p.readUntil(isBestmove, &seen));
    bool book = false;
    for (const std::string& l : seen) book = book || startsWith(l, "info string book move");
    return book;
  };
  EXPECT_TRUE(answer("setoption name UCI_Chess960 value false"));
  EXPECT_FALSE(answer("setoption name UCI_Chess960 value true"));
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

}  // namespace
}  // namespace orv::test
