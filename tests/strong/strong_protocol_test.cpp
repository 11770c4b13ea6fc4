// Choosing the strong search from outside, through the real programs: the
// UCI option, the settings key (both protocols) and the bench's flag, and
// what a GUI reads back (UCI mate scores with their distance, xboard
// thinking lines in their usual form).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

const std::string SEARCH_OPTION_CLASSIC = "option name Search type combo default classic var classic var strong";
const std::string SEARCH_OPTION_STRONG = "option name Search type combo default strong var classic var strong";

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

std::vector<std::string> handshake(EngineProcess& p) {
  std::vector<std::string> seen;
  p.send("uci");
  EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &seen));
  return seen;
}

TEST(StrongProtocol, UciOptionShowsTheSearchInForce) {
  struct Case {
    std::optional<std::string> settings;
    std::string option;
  };
  const Case cases[] = {
      // UCI plays the strong search unless the settings choose.
      {std::nullopt, SEARCH_OPTION_STRONG},
      {"useBook=false\n", SEARCH_OPTION_STRONG},
      {"search=classic\n", SEARCH_OPTION_CLASSIC},
      {"search=strong\n", SEARCH_OPTION_STRONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.value_or("no settings file"));
    EngineProcess p(c.settings);
    const auto seen = handshake(p);
    int found = 0;
    for (const auto& l : seen)
      if (startsWith(l, "option name Search ")) {
        ++found;
        EXPECT_EQ(l, c.option);
      }
    EXPECT_EQ(found, 1);
    p.send("quit");
    EXPECT_EQ(p.waitExit(), 0);
  }
}

// The score of the last iteration before bestmove, and the bestmove line.
struct Answer {
  std::string score;
  std::string bestmove;
};

Answer searchFen(EngineProcess& p, const std::string& fen, int depth) {
  p.send("position fen " + fen);
  p.send("go depth " + std::to_string(depth));
  std::vector<std::string> seen;
  Answer a;
  auto best = p.readUntil([](const std::string& l) { return startsWith(l, "bestmove"); }, &seen);
  if (!best) return a;
  a.bestmove = *best;
  static const std::regex score(R"( score (cp -?\d+|mate -?\d+) )");
  for (const auto& l : seen) {
    std::smatch m;
    if (startsWith(l, "info depth") && l.find(" seldepth ") != std::string::npos && std::regex_search(l, m, score))
      a.score = m[1].str();
  }
  return a;
}

// Forced mates (lengths confirmed by Debian's stockfish): the strong search
// names the distance exactly, for the side that mates and the side mated.
TEST(StrongProtocol, UciMateScoresAreExact) {
  struct Case {
    const char* fen;
    const char* score;
    const char* bestmove;  // prefix of the bestmove line
  };
  const Case cases[] = {
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "mate 3", "bestmove f6a6"},
      {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "mate 3", "bestmove b1g6"},
      {"r5rk/5p1p/R7/4B3/8/8/7P/7K b - - 1 1", "mate -2", "bestmove "},
      {"k7/7p/1K6/8/8/8/8/6R1 b - - 0 1", "mate -1", "bestmove "},
  };
  EngineProcess p(std::string("useBook=false\n"));
  handshake(p);
  p.send("setoption name Search value strong");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const Answer a = searchFen(p, c.fen, 12);
    EXPECT_EQ(a.score, c.score);
    EXPECT_TRUE(startsWith(a.bestmove, c.bestmove)) << a.bestmove;
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// On the clock the strong search keeps its own budget in UCI too: a
// move of a game on 3 s with no increment comes within its hard limit (a
// sixth of the clock less the overhead, 496 ms, or 4 x its soft limit of
// 119 ms: 476 ms) plus the pipes and a busy machine's slack.
TEST(StrongProtocol, UciClockedMoveWithinTheHardLimit) {
  EngineProcess p(std::string("useBook=false\n"));
  handshake(p);
  p.send("setoption name Search value strong");
  p.send("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  const auto start = std::chrono::steady_clock::now();
  p.send("go wtime 3000 btime 3000");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return startsWith(l, "bestmove "); }));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 476 + 400);
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

TEST(StrongProtocol, UciOptionRefusesAnUnknownSearch) {
  EngineProcess p(std::string("useBook=false\n"));
  handshake(p);
  p.send("setoption name Search value fastest");
  p.send("isready");
  std::vector<std::string> seen;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "readyok"; }, &seen));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "info string option search needs classic or strong, not \"fastest\"");
  // The option keeps its value.
  p.send("uci");
  std::vector<std::string> again;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &again));
  bool kept = false;
  for (const auto& l : again) kept = kept || l == SEARCH_OPTION_STRONG;  // UCI's default
  EXPECT_TRUE(kept);
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// xboard: the settings key chooses the search; the thinking lines keep
// their form (a mate is -99999 from White's side when Black mates).
TEST(StrongProtocol, XboardPlaysTheStrongSearchFromTheSettings) {
  EngineProcess p(std::string("useBook=false\nsearch=strong\n"));
  for (const char* line : {"xboard", "new", "force", "a2a3", "edit", "#", "Kg1", "Pf2", "Pg2", "Ph2", "c", "Ra8",
                           "Kg8", ".", "post", "time 1000", "otim 1000", "go"})
    p.send(line);
  std::vector<std::string> seen;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return startsWith(l, "move "); }, &seen));
  EXPECT_EQ(seen.back(), "move a8a1");
  static const std::regex thinking(R"(^\d+ -99999 \d+ \d+ Ra8-a1 $)");
  bool mateLine = false;
  for (const auto& l : seen) mateLine = mateLine || std::regex_match(l, thinking);
  EXPECT_TRUE(mateLine) << "no thinking line with the mate";
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

TEST(StrongProtocol, SettingsKeyRefusesAnUnknownSearch) {
  EngineProcess p(std::string("search=fast\n"));
  p.send("xboard");
  p.send("quit");
  const auto out = p.readAll();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "Error in settings file. Please correct or delete file to use standard values.");
  EXPECT_EQ(p.waitExit(), 0);
  EXPECT_NE(p.errorText().find("search must be classic or strong, not fast"), std::string::npos) << p.errorText();
}

TEST(StrongProtocol, BenchFlag) {
  const std::string bench = std::string(ORV_BINARY_DIR) + "/orv-bench";
  {
    const ProgramRun run = runInEmptyDirectory(bench, {"--search", "fast"}, "");
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(startsWith(run.err, "orv-bench: the search must be classic or strong, not 'fast'")) << run.err;
  }
  {
    const ProgramRun run = runInEmptyDirectory(bench, {"--search", "strong", "4"}, "");
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("\nNodes searched: "), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace orv::test
