// The eval command lists the strong evaluation of the position the GUI set
// up, in both protocols: as UCI info strings and as xboard remarks, ending
// with the score the evaluator gives that position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "eval/strong_eval.h"
#include "support/engine_process.h"

namespace orv {
namespace {

std::string expectedLast(const std::string& fen, const char* side) {
  Chessboard b(ORV_RUN_DIR);
  std::string error;
  EXPECT_TRUE(b.setPosition(fen, &error)) << error;
  StrongEvaluator e(StrongWeights::defaults());
  return "evaluation " + std::to_string(e.evaluateFresh(b, nullptr)) + " centipawns for the side to move (" + side + ")";
}

TEST(EvalCommand, ListsTheTermsInBothProtocols) {
  const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  struct Case {
    std::vector<std::string> lines;  // sent before "eval"
    std::string prefix;              // of every listing line
    std::string fence, fenceAnswer;  // a command whose answer ends the listing
  };
  const Case cases[] = {
      {{"uci", "position startpos moves e2e4"}, "info string ", "isready", "readyok"},
      {{"xboard", "protover 2", "new", "force", "e2e4"}, "# ", "ping 7", "pong 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    test::EngineProcess p(std::string("useBook=false\n"));
    for (const auto& l : c.lines) p.send(l);
    p.send("eval");
    p.send(c.fence);
    std::vector<std::string> seen;
    ASSERT_TRUE(p.readUntil([&](const std::string& l) { return l == c.fenceAnswer; }, &seen));
    std::vector<std::string> listing;
    for (const auto& l : seen)
      if (l.rfind(c.prefix + "term (White - Black)", 0) == 0 || (!listing.empty() && l.rfind(c.prefix, 0) == 0))
        listing.push_back(l.substr(c.prefix.size()));
    ASSERT_GE(listing.size(), 10u);
    EXPECT_EQ(listing.back(), expectedLast(afterE4, "Black"));
    bool material = false, tempo = false;
    for (const auto& l : listing) {
      material = material || l.rfind("= material", 0) == 0;
      tempo = tempo || l.rfind("  TEMPO", 0) == 0;
    }
    EXPECT_TRUE(material);
    EXPECT_TRUE(tempo);
    p.send("quit");
    EXPECT_EQ(p.waitExit(), 0);
  }
}

}  // namespace
}  // namespace orv
