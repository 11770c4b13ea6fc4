// xboard's fischerandom: after "variant fischerandom" a Shredder-FEN set-up
// is played, O-O and O-O-O are read for either side (and refused where the
// king would pass an attacked square), and the engine sends its castling
// as O-O / O-O-O; "new" is standard chess again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(XboardChess960, CastlingIsReadAndSentAsOO) {
  EngineProcess p(std::string("useBook=false\n"));
  p.send("xboard");
  p.send("protover 2");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l.find("done=1") != std::string::npos; }));
  p.send("new");
  p.send("variant fischerandom");
  // White's king is already on g1: O-O leaves it there and brings the rook
  // to f1, which then attacks f8, so Black may only castle long.
  p.send("setboard rk4r1/6p1/8/8/8/8/6P1/R5KR w HAga - 0 1");
  p.send("force");
  for (const char* move : {"O-O", "O-O", "O-O-O"}) p.send(move);
  p.send("ping 1");
  std::vector<std::string> seen;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "pong 1"; }, &seen));
  int refused = 0;
  for (const std::string& l : seen) refused += l == "wrong move or unknown command: O-O";
  EXPECT_EQ(refused, 1);
  // Mate only by castling long (the king g1 to c1, the rook f1 to d1).
  p.send("new");
  p.send("variant fischerandom");
  p.send("setboard 8/8/8/4Q3/8/1P1k4/8/5RK1 w F - 0 1");
  p.send("st 1");
  p.send("go");
  const auto move = p.readUntil([](const std::string& l) { return startsWith(l, "move "); });
  ASSERT_TRUE(move);
  EXPECT_EQ(*move, "move O-O-O");
  // After "new" the game is standard chess: Shredder letters are refused.
  p.send("new");
  p.send("setboard 8/8/8/4Q3/8/1P1k4/8/5RK1 w F - 0 1");
  p.send("ping 2");
  seen.clear();
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "pong 2"; }, &seen));
  bool told = false;
  for (const std::string& l : seen) told = told || startsWith(l, "tellusererror Orv cannot play the position set up");
  EXPECT_TRUE(told);
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

}  // namespace
}  // namespace orv::test
