// A draw's worth under every clock: dead-drawn endings a few moves from the
// fifty-move limit, searched on short sudden-death clocks (the opponent under
// 10 and under 20 seconds) and with an increment. The draw must stay worth
// the contempt setting, never a multiple of it: scored at four times the
// contempt, a draw looks worse than a lost rook, and the engine gives its
// rook away to dodge the fifty-move rule.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// The strong search over the classic evaluation: every one of these
// endings' leaves is worth at least the draw there, so the score the search
// reports is the draw's own worth whatever depth it reaches (its own
// evaluation, scaling the endings towards 0, may leave a shallow search,
// as in a sanitizer's build, on a leaf a few centipawns off the draw).
const char* const STRONG_OVER_CLASSIC = "search=strong\nstrongEval=classic\n";

struct Answer {
  int scoreCp = -100000;
  std::string bestmove;
};

Answer play(EngineProcess& p, const std::string& fen, const std::string& go) {
  p.send("position fen " + fen);
  p.send(go);
  std::vector<std::string> seen;
  Answer a;
  const auto best = p.readUntil([](const std::string& l) { return startsWith(l, "bestmove"); }, &seen);
  if (!best) return a;
  a.bestmove = best->substr(9, best->find(' ', 9) - 9);
  static const std::regex score(R"( score cp (-?\d+) )");
  for (const auto& l : seen) {
    std::smatch m;
    if (startsWith(l, "info depth") && std::regex_search(l, m, score)) a.scoreCp = std::stoi(m[1].str());
  }
  return a;
}

struct Ending {
  const char* what;
  const char* fen;
  const char* giveaway;  // the move that threw the material away, or ""
};

// Rook and minor piece against rook, both colours, each a draw the side to
// move keeps by simply waiting; the first pair gave its rook away (Rf6+ and
// ...Rf3+) when the draw was scored at −3 pawns.
const Ending ENDINGS[] = {
    {"R+N v R, White", "8/r7/4k3/8/3K4/5R2/1N6/8 w - - 95 103", "f3f6"},
    {"R+N v R, Black", "8/1n6/5r2/3k4/8/4K3/R7/8 b - - 95 103", "f6f3"},
    {"R+B v R, White", "8/8/2k5/8/1r6/3KB3/8/4R3 w - - 96 110", ""},
    {"R+B v R, Black", "4r3/8/3kb3/1R6/8/2K5/8/8 b - - 96 110", ""},
    {"R+N v R, White, clock 97", "6r1/8/8/3k4/8/2K5/2N5/5R2 w - - 97 120", ""},
};

// The engine's clock first, then the opponent's; in milliseconds.
struct Clock {
  const char* what;
  int own, opponent, increment;
};
const Clock CLOCKS[] = {
    {"opponent under 10 s, sudden death", 2910, 4740, 0},
    {"opponent under 20 s, sudden death", 9000, 15000, 0},
    {"opponent over 20 s, with increment", 3000, 30000, 100},
};

std::string goFor(const std::string& fen, const Clock& c) {
  const bool white = fen.find(" w ") != std::string::npos;
  const int wt = white ? c.own : c.opponent, bt = white ? c.opponent : c.own;
  std::string go = "go wtime " + std::to_string(wt) + " btime " + std::to_string(bt);
  if (c.increment) go += " winc " + std::to_string(c.increment) + " binc " + std::to_string(c.increment);
  return go;
}

// The strong search at its default contempt (0.75 pawn) scores each of these
// draws at exactly −0.75 on every clock, and never plays the giveaway. (A
// short search may see the rooks traded off first: a draw by bare material,
// worth 0.)
TEST(DrawContempt, StrongSearchRatesADrawAtItsSettingOnEveryClock) {
  EngineProcess p{std::string(STRONG_OVER_CLASSIC)};
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  for (const Ending& e : ENDINGS)
    for (const Clock& c : CLOCKS) {
      SCOPED_TRACE(std::string(e.what) + ", " + c.what);
      p.send("ucinewgame");
      const Answer a = play(p, e.fen, goFor(e.fen, c));
      ASSERT_FALSE(a.bestmove.empty());
      EXPECT_NE(a.bestmove, e.giveaway);
      EXPECT_TRUE(a.scoreCp == -75 || a.scoreCp == 0) << a.scoreCp;
    }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// The contempt a user sets is the draw's worth, also on a short clock.
TEST(DrawContempt, StrongSearchFollowsTheContemptOption) {
  EngineProcess p{std::string(STRONG_OVER_CLASSIC)};
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  for (const int cp : {0, 25, -40}) {
    SCOPED_TRACE(cp);
    p.send("setoption name Contempt value " + std::to_string(cp));
    p.send("ucinewgame");
    const Answer a = play(p, ENDINGS[0].fen, goFor(ENDINGS[0].fen, CLOCKS[0]));
    EXPECT_NE(a.bestmove, ENDINGS[0].giveaway);
    EXPECT_TRUE(a.scoreCp == -cp || a.scoreCp == 0) << a.scoreCp;
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// Over its own evaluation the strong search keeps the rook too, and never
// scores these draws below the contempt.
TEST(DrawContempt, StrongSearchOverItsOwnEvaluationKeepsTheMaterial) {
  EngineProcess p(std::string("search=strong\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  for (const Ending& e : ENDINGS)
    for (const Clock& c : CLOCKS) {
      SCOPED_TRACE(std::string(e.what) + ", " + c.what);
      p.send("ucinewgame");
      const Answer a = play(p, e.fen, goFor(e.fen, c));
      ASSERT_FALSE(a.bestmove.empty());
      EXPECT_NE(a.bestmove, e.giveaway);
      EXPECT_GE(a.scoreCp, -75);
    }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// The classic search keeps its own schedule, but it too keeps the rook in
// the endings where the giveaway was seen.
TEST(DrawContempt, ClassicSearchKeepsTheMaterialToo) {
  EngineProcess p(std::string("search=classic\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  for (const Ending& e : ENDINGS) {
    if (!*e.giveaway) continue;
    SCOPED_TRACE(e.what);
    p.send("ucinewgame");
    const Answer a = play(p, e.fen, goFor(e.fen, CLOCKS[0]));
    ASSERT_FALSE(a.bestmove.empty());
    EXPECT_NE(a.bestmove, e.giveaway);
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

}  // namespace
}  // namespace orv::test
