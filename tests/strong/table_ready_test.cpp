// With the strong search playing, the Hash option makes the strong search's
// own table ready before isready is answered, and only one table is
// resident: the classic one is not built at the new size, and the old strong
// table goes before the new one is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

// Sends the lines in turn; after a `go` waits for its bestmove.
long peakKbOf(const std::string& settings, const std::vector<std::string>& lines) {
  EngineProcess p(settings);
  p.send("uci");
  EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  for (const std::string& l : lines) {
    p.send(l);
    if (l.rfind("go ", 0) == 0) {
      EXPECT_TRUE(p.readUntil([](const std::string& m) { return m.rfind("bestmove", 0) == 0; }));
    }
  }
  p.send("isready");
  EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "readyok"; }, nullptr, 60000));
  p.send("quit");
  EXPECT_EQ(p.waitExit(60000), 0);
  return p.maxRssKb();
}

TEST(StrongTableReady, HashMakesTheStrongTableReadyAndKeepsOneTable) {
  constexpr long MB = 1024;
  // The engine with its smallest table: what the move tables, book and
  // search storage take.
  const long base = peakKbOf("search=strong\n", {"setoption name Hash value 1"});
  struct Case {
    const char* what;
    std::string settings;
    std::vector<std::string> lines;
  };
  const std::string search = "position startpos moves e2e4";
  const Case cases[] = {
      {"strong from the start", "search=strong\n",
       {"setoption name Hash value 256", search, "go depth 6", "setoption name Hash value 512"}},
      {"classic, then strong", "search=classic\n",
       {"setoption name Hash value 256", search, "go depth 4", "setoption name Search value strong", search,
        "go depth 6", "setoption name Hash value 512"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long peak = peakKbOf(c.settings, c.lines) - base;
    // Ready: its pages are written before readyok. One table: never 256 and
    // 512 MB at once, nor a classic table beside the strong one.
    EXPECT_GT(peak, 450 * MB);
    EXPECT_LT(peak, 600 * MB);
  }
}

}  // namespace
}  // namespace orv::test
