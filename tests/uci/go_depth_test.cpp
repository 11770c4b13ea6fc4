// `go depth N` ends by itself once depth N is searched, with either search
// and at any N (the classic search's least depth is 2). Blocked rook pawns
// and the two kings: the strong search reaches depth 40 in a blink, the
// classic search depth 25 (its depth 40 takes over a minute here).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

int depthOf(const std::string& info) {
  const auto at = info.find("info depth ");
  if (at != 0) return -1;
  return std::stoi(info.substr(11));
}

TEST(GoDepth, EverySearchEndsAtTheDepthAskedFor) {
  for (const char* search : {"strong", "classic"}) {
    EngineProcess p(std::string("search=") + search + "\n");
    p.send("uci");
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
    const bool classic = std::string(search) == "classic";
    for (const int depth : {1, 19, 20, 25, 40}) {
      if (classic && depth > 25) continue;
      SCOPED_TRACE(std::string(search) + " at depth " + std::to_string(depth));
      p.send("position fen k7/p7/P7/8/8/8/8/K7 w - - 0 1");
      p.send("go depth " + std::to_string(depth));
      std::vector<std::string> seen;
      // No stop is sent: the search must end by itself.
      ASSERT_TRUE(p.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }, &seen, 20000));
      int deepest = 0;
      for (const auto& l : seen)
        if (l.find(" pv ") != std::string::npos) deepest = std::max(deepest, depthOf(l));
      const int least = classic ? 2 : 1;
      EXPECT_EQ(deepest, std::max(depth, least));
    }
    p.send("quit");
    EXPECT_EQ(p.waitExit(), 0);
  }
}

}  // namespace
}  // namespace orv::test
