// The soak's verdict over recorded match directories. Each directory under
// tests/soak/runs/ is a soak run; next to it, NAME.tsv holds the games file
// and NAME.table the printed report that the shell version of these rules
// gave for the same files, which this code must reproduce exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "soak/game_record.h"
#include "soak/soak_table.h"
#include "util/output.h"

namespace orv {
namespace {

const std::filesystem::path RUNS = std::filesystem::path(ORV_SOURCE_DIR) / "tests/soak/runs";

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SoakVerdict, KindOfEndingFromResultAndReason) {
  struct Case {
    const char* result;
    const char* reason;
    Ending kind;
  };
  // xboard's reasons, and a few that show the order of the rules.
  const Case cases[] = {
      {"1-0", "Black resigns", Ending::Ok},
      {"1-0", "White mates", Ending::Ok},
      {"0-1", "Checkmate", Ending::Ok},
      {"1/2-1/2", "Stalemate", Ending::Ok},
      {"1/2-1/2", "Draw by repetition", Ending::Ok},
      {"1/2-1/2", "Draw by 50 move rule", Ending::Ok},
      {"1/2-1/2", "fifty-move rule", Ending::Ok},
      {"1/2-1/2", "Insufficient mating material", Ending::Ok},
      {"1/2-1/2", "Xboard adjudication: Stalemate", Ending::Ok},
      {"1/2-1/2", "Drawn game", Ending::Ok},
      {"1/2-1/2", "Both flags fell, materially drawn", Ending::Ok},
      {"1/2-1/2", "Drawn game by agreement", Ending::Stall},  // only the exact words count
      {"0-1", "White wins on time", Ending::Time},
      {"1-0", "Black forfeits on the flag", Ending::Time},
      {"1-0", "False draw claim", Ending::Claim},
      {"0-1", "False illegal-move claim", Ending::Claim},      // a claim before an illegal move
      {"1-0", "False time claim after mate", Ending::Claim},   // a claim before time and mate
      {"0-1", "Illegal move", Ending::Illegal},
      {"1-0", "Xboard: Forfeit due to invalid move: e7e5 (e7e5) res=1", Ending::Stall},
      {"1-0", "Black's connection closed, terminated", Ending::Crash},
      {"1-0", "Black exited", Ending::Crash},
      {"0-1", "White crashed", Ending::Crash},
      {"1-0", "Game aborted", Ending::Crash},
      {"1-0", "Black disconnected", Ending::Crash},
      {"1-0", "Adjourned", Ending::Stall},
      {"0-1", "", Ending::Stall},
      {"*", "White wins on time", Ending::Stall},  // no result is a stall whatever the comment
  };
  for (const Case& c : cases) EXPECT_EQ(endingKind(c.result, c.reason), c.kind) << c.result << " {" << c.reason << "}";
}

// The recorded runs: the games file, the report and the verdict, without and
// with opponents' faults failing the run.
struct RecordedRun {
  const char* name;
  int status;        // OPPONENT_FAULTS_FAIL unset
  int strictStatus;  // OPPONENT_FAULTS_FAIL=1
};
const RecordedRun RECORDED_RUNS[] = {
    {"clean", 0, 0},     // real games against fairymax, both protocols
    {"opponent", 0, 1},  // the opponent's flag and lost connection
    {"faults", 1, 1},    // every kind of abnormal ending, Orv's and the opponent's
};

TEST(SoakVerdict, GamesFileAsTheShellWroteIt) {
  for (const RecordedRun& run : RECORDED_RUNS) {
    std::string tsv;
    for (const GameRecord& game : readSoak(RUNS / run.name)) tsv += tsvLine(game) + "\n";
    EXPECT_EQ(tsv, fileText(RUNS / (std::string(run.name) + ".tsv"))) << run.name;
  }
}

TEST(SoakVerdict, ReportAndExitStatus) {
  const std::filesystem::path work = std::filesystem::temp_directory_path() / ("orv-soak-test-" + std::to_string(::getpid()));
  for (const RecordedRun& run : RECORDED_RUNS) {
    for (const bool strict : {false, true}) {
      // The report writes games.tsv into the run: a copy, not the sources.
      std::filesystem::remove_all(work);
      std::filesystem::create_directories(work);
      std::filesystem::copy(RUNS / run.name, work / run.name, std::filesystem::copy_options::recursive);
      std::ostringstream out, err;
      setOutputStreams(&out, &err);
      const int status = soakReport(work / run.name, run.name, strict);
      setOutputStreams(nullptr, nullptr);
      EXPECT_EQ(status, strict ? run.strictStatus : run.status) << run.name << (strict ? " strict" : "");
      EXPECT_EQ(out.str(), fileText(RUNS / (std::string(run.name) + ".table"))) << run.name;
      EXPECT_EQ(err.str(), "") << run.name;
      EXPECT_EQ(fileText(work / run.name / "games.tsv"), fileText(RUNS / (std::string(run.name) + ".tsv")));
    }
  }
  std::filesystem::remove_all(work);
}

TEST(SoakVerdict, UnreadableRunIsAnErrorNotAVerdict) {
  std::ostringstream out, err;
  setOutputStreams(&out, &err);
  const int status = soakReport(RUNS / "no-such-run", "no-such-run", false);
  setOutputStreams(nullptr, nullptr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str(), "");
}

TEST(SoakVerdict, EmptyRunPassesWithAnEmptyTable) {
  const std::vector<std::string> table = soakTable({});
  ASSERT_EQ(table.size(), 3u);  // heading, "all", the note
  EXPECT_EQ(table[1], "all                        0    0    0    0     0/0     0/0     0/0     0/0     0/0   - / - / -");
  EXPECT_TRUE(soakPasses({}, true));
}

}  // namespace
}  // namespace orv
