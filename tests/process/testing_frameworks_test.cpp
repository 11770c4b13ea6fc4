// What testing frameworks (OpenBench, cutechess-cli, fastchess) need from
// the engine binary: `orv bench` and the UCI command `bench` print the strong
// search's bench signature, ending in a line such a framework reads for the
// node count and the speed; the UCI option Move Overhead keeps time back
// for the GUI.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_helpers.h"
#include "support/engine_process.h"

namespace orv::test {
namespace {

const std::string ENGINE = std::string(ORV_BINARY_DIR) + "/orv";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// OpenBench's client reads a bench this way (its documented rule): every
// character that is not a letter, a digit or a blank becomes a blank, the
// lines are searched from the last one up, and the first "N nodes" or
// "nodes N" (or "nodes searched N") and the first "N nps" or "nps N" (or
// "nodes second N") found give the node count and the speed.
struct FrameworkReading {
  long long nodes = -1;
  long long nps = -1;
};
FrameworkReading readAsFramework(const std::vector<std::string>& output) {
  FrameworkReading r;
  static const std::regex npsPattern(R"((\d+\s+nps)|(nps\s+\d+)|(nodes second\s+\d+))", std::regex::icase);
  static const std::regex nodesPattern(R"((\d+\s+nodes)|(nodes\s+\d+)|(nodes searched\s+\d+))", std::regex::icase);
  static const std::regex number(R"(\d+)");
  for (auto it = output.rbegin(); it != output.rend(); ++it) {
    std::string line = *it;
    for (char& c : line)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') c = ' ';
    std::smatch m, n;
    if (r.nps < 0 && std::regex_search(line, m, npsPattern)) {
      const std::string found = m.str();
      std::regex_search(found, n, number);
      r.nps = std::stoll(n.str());
    }
    if (r.nodes < 0 && std::regex_search(line, m, nodesPattern)) {
      const std::string found = m.str();
      std::regex_search(found, n, number);
      r.nodes = std::stoll(n.str());
    }
  }
  return r;
}

long long signatureNodes(const char* name) {
  return testing::readSignature("tests/strong/strong_bench_signature.txt")[name];
}

// The command line, from a directory that holds no data (the engine finds
// its own), at the signature's test depth and, outside the sanitizer
// builds, at its default depth: the framework's reading is the signature
// and a speed, the last line has exactly the form "N nodes M nps", and
// every byte is ASCII (the client decodes the output as ASCII).
TEST(TestingFrameworks, CommandLineBenchPrintsTheStrongSignature) {
  struct Case {
    std::vector<std::string> args;
    const char* signature;
  };
  std::vector<Case> cases = {{{"bench", "6"}, "test-nodes"}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
  cases.push_back({{"bench"}, "default-nodes"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() == 1 ? "bench" : "bench " + c.args[1]);
    const ProgramRun run = runInEmptyDirectory(ENGINE, c.args, "", 120000);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    for (char ch : run.out) EXPECT_LT(static_cast<unsigned char>(ch), 128u);
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 4u);
    const long long expected = signatureNodes(c.signature);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out.back(), m, std::regex(R"(^(\d+) nodes (\d+) nps$)"))) << out.back();
    EXPECT_EQ(std::stoll(m[1]), expected);
    EXPECT_GT(std::stoll(m[2]), 0);
    EXPECT_EQ(out[out.size() - 3], "Nodes searched: " + std::to_string(expected));
    const FrameworkReading r = readAsFramework(out);
    EXPECT_EQ(r.nodes, expected);
    EXPECT_EQ(r.nps, std::stoll(m[2]));
  }
}

// A bad depth is an error with the usage, told apart from a crash.
TEST(TestingFrameworks, CommandLineBenchRefusesABadDepth) {
  for (const char* depth : {"0", "21", "99999999999999999999", "6x"}) {
    SCOPED_TRACE(depth);
    const ProgramRun run = runInEmptyDirectory(ENGINE, {"bench", depth}, "");
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("bench depth"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// The UCI command: the same count, as info strings (a GUI reads nothing
// else), read by the framework's rule; the game's engine is untouched, so
// a search afterwards answers as ever and the options stay as set.
TEST(TestingFrameworks, UciBenchCommand) {
  EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  p.send("setoption name Threads value 2");
  p.send("setoption name Hash value 2");
  p.send("position startpos moves e2e4");
  p.send("bench 6");
  p.send("isready");
  std::vector<std::string> seen;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "readyok"; }, &seen, 60000));
  seen.pop_back();
  ASSERT_FALSE(seen.empty());
  for (const std::string& l : seen) EXPECT_TRUE(startsWith(l, "info string ")) << l;
  const long long expected = signatureNodes("test-nodes");
  EXPECT_TRUE(std::regex_match(seen.back(), std::regex("^info string " + std::to_string(expected) + R"( nodes \d+ nps$)")))
      << seen.back();
  EXPECT_EQ(readAsFramework(seen).nodes, expected);
  // The position set before the bench is still the one searched.
  p.send("go depth 3");
  auto best = p.readUntil([](const std::string& l) { return startsWith(l, "bestmove "); });
  ASSERT_TRUE(best);
  EXPECT_TRUE(std::regex_match(*best, std::regex(R"(^bestmove [a-h][1-8][a-h][1-8].*)"))) << *best;
  const char fromRank = (*best)[10];
  EXPECT_TRUE(fromRank == '7' || fromRank == '8') << "a move of Black's after e2e4: " << *best;
  p.send("bench x");
  EXPECT_EQ(p.readLine(), "info string bench needs a depth from 1 to 20, not \"x\"");
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// Move Overhead: announced with its default, and the time it keeps is kept.
// With nearly the whole clock kept back (or nearly the whole movetime), each
// search answers in a fraction of what it spends without it: with 5.1 s for
// the last move of a control the classic search plans 2.5 s and the strong
// one 0.8 s, and a movetime of 5 s is searched 4.9 s.
TEST(TestingFrameworks, MoveOverheadKeepsTimeBack) {
  EngineProcess p(std::string("useBook=false\n"));
  p.send("uci");
  std::vector<std::string> handshake;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &handshake));
  bool announced = false;
  for (const std::string& l : handshake)
    announced |= l == "option name Move Overhead type spin default 20 min 0 max 5000";
  EXPECT_TRUE(announced);
  struct Case {
    const char* search;
    const char* overhead;
    const char* go;
  };
  const Case cases[] = {
      {"classic", "5000", "go wtime 5100 btime 5100 movestogo 1"},
      {"strong", "5000", "go wtime 5100 btime 5100 movestogo 1"},
      {"classic", "4900", "go movetime 5000"},
      {"strong", "4900", "go movetime 5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.search) + ", overhead " + c.overhead + ": " + c.go);
    p.send(std::string("setoption name Search value ") + c.search);
    p.send(std::string("setoption name Move Overhead value ") + c.overhead);
    p.send("ucinewgame");
    p.send("position startpos moves e2e4 e7e5 g1f3");
    p.send("isready");
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "readyok"; }));
    const auto start = std::chrono::steady_clock::now();
    p.send(c.go);
    std::vector<std::string> seen;
    ASSERT_TRUE(p.readUntil([](const std::string& l) { return startsWith(l, "bestmove "); }, &seen, 90000));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 400) << "the overhead was not kept";
    for (const std::string& l : seen) EXPECT_FALSE(startsWith(l, "info string no option")) << l;
  }
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

}  // namespace
}  // namespace orv::test
