// orv-tune as a user runs it: the report, the weight file it writes, the
// same answer twice, and its refusals told apart from a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "eval/strong_weights.h"
#include "eval/weight_file.h"
#include "support/engine_process.h"

namespace orv {
namespace {

using test::ProgramRun;
using test::runInEmptyDirectory;

const std::string TUNE = std::string(ORV_BINARY_DIR) + "/orv-tune";

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/orv-tune-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bench positions with seeded results and scores, one damaged line
// among them.
void writeData(const std::string& path) {
  std::ofstream out(path);
  out << "# test data\n";
  std::mt19937 gen(11);
  const char* results[] = {"1-0", "0-1", "1/2-1/2"};
  int n = 0;
  for (int round = 0; round < 6; ++round)
    for (const std::string& fen : benchPositions()) {
      if (++n == 50) out << fen << " | 1-0 | twenty\n";
      out << fen << " | " << results[gen() % 3] << " | " << static_cast<int>(gen() % 400) - 200 << "\n";
    }
}

ProgramRun tune(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--data", ORV_RUN_DIR};
  all.insert(all.end(), args.begin(), args.end());
  return runInEmptyDirectory(TUNE, all, "", 120000);
}

TEST(OrvTune, ReportsWritesAndRepeatsItself) {
  TempDir dir;
  const std::string data = dir.file("data.txt");
  writeData(data);
  const ProgramRun first = tune({"--rounds", "2", "--passes", "3", "--out", dir.file("a.txt"), data});
  ASSERT_TRUE(first.exited) << first.err;
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  const ProgramRun second = tune({"--rounds", "2", "--passes", "3", "--threads", "1", "--out", dir.file("b.txt"), data});
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.err;

  // The damaged line is skipped, named and counted.
  EXPECT_NE(first.out.find("skipped " + data + " line 51: the score is not a whole number of centipawns\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find(", damaged lines skipped: 1,"), std::string::npos) << first.out;
  for (const char* part : {"K: ", "error before: ", "error after:  ", "held out", "TURN 0.1 -> "})
    EXPECT_NE(first.out.find(part), std::string::npos) << part;

  // The same input gives the same report and the same weights, on one
  // thread as on two (only the written file's name differs).
  std::string again = second.out;
  again.replace(again.find(dir.file("b.txt")), dir.file("b.txt").size(), dir.file("a.txt"));
  EXPECT_EQ(first.out, again);
  EXPECT_EQ(readText(dir.file("a.txt")), readText(dir.file("b.txt")));

  // What it wrote is a weight file the engine accepts, starting with its remark.
  EvalWeights w;
  std::string error;
  EXPECT_EQ(readWeightFile(dir.file("a.txt"), w, error), WeightFileRead::Ok) << error;
  EXPECT_EQ(readText(dir.file("a.txt")).rfind("# Tuned by orv-tune on ", 0), 0u);
}

// A held-out file's positions are measured only, and then nothing else is
// held out: the same file fitted and held gives equal counts.
TEST(OrvTune, HeldFileIsMeasuredNotFitted) {
  TempDir dir;
  writeData(dir.file("data.txt"));
  writeData(dir.file("held.txt"));
  const ProgramRun r =
      tune({"--rounds", "1", "--passes", "1", "--held", dir.file("held.txt"), "--out", dir.file("w.txt"), dir.file("data.txt")});
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.err;
  const std::size_t at = r.out.find("fitted on: ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  const std::string fitted = line.substr(11, line.find(',') - 11);
  EXPECT_GT(std::stoi(fitted), 100);
  EXPECT_EQ(line, "fitted on: " + fitted + ", held out: " + fitted);
}

// Refusals end with status 1 (data) or 2 (command line), never by a signal.
TEST(OrvTune, RefusalsAreErrorExits) {
  TempDir dir;
  std::ofstream(dir.file("bad.txt")) << "nothing | to | fit\n";
  std::ofstream(dir.file("damaged-start.txt")) << "TURN 0.1\n";
  writeData(dir.file("data.txt"));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--out", dir.file("w.txt"), dir.file("bad.txt")}, 1, ": no good data line"},
      {{"--out", dir.file("w.txt"), dir.file("none.txt")}, 1, "orv-tune: cannot open "},
      {{"--held", dir.file("none.txt"), "--out", dir.file("w.txt"), dir.file("data.txt")}, 1, "orv-tune: cannot open "},
      {{"--start", dir.file("damaged-start.txt"), "--out", dir.file("w.txt"), dir.file("data.txt")}, 1,
       "orv-tune: start weights refused: "},
      {{dir.file("data.txt")}, 2, "--out FILE is needed"},
      {{"--out", dir.file("w.txt")}, 2, "no data file named"},
      {{"--threads", "0", "--out", dir.file("w.txt"), dir.file("data.txt")}, 2, "the thread count"},
      {{"--held-every", "1", "--out", dir.file("w.txt"), dir.file("data.txt")}, 2, "--held-every must be"},
      {{"--fast", "--out", dir.file("w.txt"), dir.file("data.txt")}, 2, "unknown argument '--fast'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun r = tune(c.args);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.exitStatus, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("w.txt")));
  }
}

// --strong: the strong evaluation's weights, epoch by epoch, with a
// checkpoint a second run goes on from; the file written reads back.
TEST(OrvTune, StrongFitResumesFromItsCheckpoint) {
  TempDir dir;
  const std::string data = dir.file("data.txt");
  writeData(data);
  const std::string checkpoint = dir.file("state.txt");
  const ProgramRun first = tune({"--strong", "--epochs", "2", "--batch", "16", "--checkpoint", checkpoint, "--out",
                                 dir.file("a.txt"), data});
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.err;
  for (const char* part : {"K: ", "error at the start weights: ", "epoch 1: error ", "epoch 2: error ", "wrote "})
    EXPECT_NE(first.out.find(part), std::string::npos) << part << "\n" << first.out;
  const ProgramRun second = tune({"--strong", "--epochs", "3", "--batch", "16", "--checkpoint", checkpoint, "--out",
                                  dir.file("b.txt"), data});
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.err;
  EXPECT_NE(second.out.find("going on from " + checkpoint + " after epoch 2"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("epoch 2: error "), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("epoch 3: error "), std::string::npos) << second.out;
  StrongWeights w;
  std::string error;
  EXPECT_EQ(readStrongWeightFile(dir.file("b.txt"), w, error), StrongWeightRead::Ok) << error;
  // A damaged checkpoint is refused with an error exit, not a crash.
  std::ofstream(checkpoint) << "orv-strong-tune 1\nepoch x\n";
  const ProgramRun refused = tune({"--strong", "--checkpoint", checkpoint, "--out", dir.file("c.txt"), data});
  ASSERT_TRUE(refused.exited) << refused.err;
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("checkpoint " + checkpoint + " refused: damaged header"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace orv
