// One match's records built from small hand-made files: Orv's moves timed at
// a fixed time a move (xboard's bare "st" is one second), and a reason with
// a tab in it kept on its own games-file line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "soak/game_record.h"
#include "soak/soak_table.h"
#include "util/output.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

const char* const OPENING = "r1bqkb1r/ppp2ppp/5n2/n2Pp1N1/2B5/8/PPPP1PPP/RNBQK2R w KQkq - 1 6";

// A soak directory with one match of two games: Orv Black in game 1 (its
// move answered `firstMoveMs` after xboard's go), White in game 2 (500 ms);
// `secondReason` is xboard's reason for game 2.
struct SoakDir {
  fs::path root = fs::temp_directory_path() / ("orv-soak-record-" + std::to_string(::getpid()));
  fs::path match = root / "match-0000";
  SoakDir(const std::string& timeControl, int firstMoveMs, const std::string& secondReason) {
    fs::remove_all(root);
    fs::create_directories(match / "memory");
    std::ofstream(match / "match.info") << "fairymax\txboard\t" << timeControl << "\t3\t" << OPENING << "\n";
    std::ofstream(match / "games.pgn")
        << "[Event \"Computer Chess Game\"]\n[White \"fairymax\"]\n[Black \"Orv\"]\n[Result \"0-1\"]\n\n"
        << "1. e4 {+0.10/5} e5 {-0.20/6} {Black mates} 0-1\n\n"
        << "[Event \"Computer Chess Game\"]\n[White \"Orv\"]\n[Black \"fairymax\"]\n[Result \"1-0\"]\n\n"
        << "1. e4 {+0.10/5} e5 {-0.20/6} {" << secondReason << "} 1-0\n";
    std::ofstream(match / "xboard.debug") << "New game (1): fairymax-Orv\n"
                                          << "1000 >first : go\n1100 <first : move e2e4\n"
                                          << "1100 >second: e2e4\n1101 >second: go\n"
                                          << 1101 + firstMoveMs << " <second: move e7e5\n"
                                          << "New game (2): Orv-fairymax\n"
                                          << "9000 >second: go\n9500 <second: move e2e4\n";
    std::ofstream(match / "memory" / "1000.1") << "40000 0\n";
    std::ofstream(match / "memory" / "2000.2") << "41000 0\n";
  }
  ~SoakDir() { fs::remove_all(root); }
};

TEST(SoakRecord, FixedTimeMovesAreTimedAgainstTheirLimit) {
  struct Case {
    const char* timeControl;
    int moveMs;
    Ending ending;
    const char* fault;
    const char* added;  // what the reason gains
  };
  const Case cases[] = {
      {"st", 1000, Ending::Ok, "-", ""},
      {"st", 1001, Ending::Time, "Orv", "; 1 of Orv's moves over the 1 s limit, the slowest 1001 ms"},
      {"st1", 1001, Ending::Time, "Orv", "; 1 of Orv's moves over the 1 s limit, the slowest 1001 ms"},
      {"st3", 3000, Ending::Ok, "-", ""},
      {"st3", 3001, Ending::Time, "Orv", "; 1 of Orv's moves over the 3 s limit, the slowest 3001 ms"},
      {"st30", 4000, Ending::Ok, "-", ""},
      {"40/300", 20000, Ending::Ok, "-", ""},  // a clock: xboard's own flag decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.timeControl) + " " + std::to_string(c.moveMs) + " ms");
    const SoakDir dir(c.timeControl, c.moveMs, "White mates");
    const std::vector<GameRecord> games = readMatch(dir.match);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].ending, c.ending);
    EXPECT_STREQ(faultName(games[0].fault), c.fault);
    EXPECT_EQ(games[0].description, "match-0000 game 1: fairymax-Orv 0-1 {Black mates" + std::string(c.added) + "}");
    // Game 2's move took 500 ms: within every limit.
    EXPECT_EQ(games[1].ending, Ending::Ok);
  }
}

TEST(SoakRecord, TabInTheReasonStaysInsideItsLine) {
  const SoakDir dir("st", 500, "Black\tresigns");
  std::ostringstream out, err;
  setOutputStreams(&out, &err);
  const int status = soakReport(dir.root, "soak", false);
  setOutputStreams(nullptr, nullptr);
  EXPECT_EQ(status, 0) << out.str();
  std::ifstream tsv(dir.root / "games.tsv");
  std::vector<std::string> lines;
  for (std::string line; std::getline(tsv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
  EXPECT_EQ(lines[1], "fairymax\txboard\tst\tW\tok\t-\t41000\tmatch-0000 game 2: Orv-fairymax 1-0 {Black resigns}");
}

}  // namespace
}  // namespace orv
