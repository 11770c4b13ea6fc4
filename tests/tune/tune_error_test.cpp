// The tuner's error on positions small enough to work out beside it: the
// mean over every position of (result - sigmoid(K x eval))^2, with each
// position's evaluation taken from the engine itself, and the lateness of a
// position beginning exactly where the engine's evaluation begins it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "eval/evaluation.h"
#include "eval/weights.h"
#include "support/engine_process.h"
#include "tune/tune_data.h"
#include "tune/tuner.h"

namespace orv {
namespace {

// Positions where the side to move can take nothing and is not in check:
// each is its own quiet leaf.
struct Position {
  const char* fen;
  const char* result;
  float white;  // White's score of the result
};
const Position POSITIONS[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "1-0", 1.0f},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "0-1", 0.0f},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "1/2-1/2", 0.5f},
    {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "1-0", 1.0f},    // a queen up
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w Kkq - 0 1", "0-1", 0.0f},     // a rook down
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR b Kkq - 0 1", "1-0", 1.0f},     // and won all the same
    {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 30", "1/2-1/2", 0.5f},             // late: all eight pawns
};

// The data file: the positions with a remark, a blank line, a position in
// check (dropped) and no line end after the last line.
std::string dataText() {
  std::string text = "# hand-made\n\n4k3/8/8/8/8/8/8/4R2K b - - 0 40 | 1-0 | 0\n";
  for (const Position& p : POSITIONS) text += std::string(p.fen) + " | " + p.result + " | 0\n";
  text.pop_back();
  return text;
}

// The engine's evaluation of a FEN in pawns, White's view, with the side to
// move as the side the search is for.
float engineEval(Chessboard& board, const std::string& fen, const EvalWeights& w) {
  std::string error;
  EXPECT_TRUE(board.setGamePosition(fen, &error)) << fen << ": " << error;
  PawnStructure ps;
  const float e = evaluation(board, w, ps, 0.0f, board.wturn);
  return board.wturn ? e : -e;
}

// The error worked out position by position, from the engine's evaluations.
double expectedError(Chessboard& board, double k) {
  double sum = 0.0;
  int n = 0;
  for (const Position& p : POSITIONS) {
    const double e = static_cast<double>(engineEval(board, p.fen, EvalWeights{}));
    const double d = static_cast<double>(p.white) - 1.0 / (1.0 + std::exp(-k * e));
    sum += d * d;
    ++n;
  }
  return sum / n;
}

std::string tempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("orv-tune-error-" + std::to_string(getpid()) + "-" + name);
}

TEST(TuneError, MeanOverEveryPositionOfTheFile) {
  const std::string path = tempPath("data.txt");
  std::ofstream(path, std::ios::binary) << dataText();
  Chessboard board;
  const EvalWeights w;
  LeafMaker maker(board, w);
  std::vector<Leaf> leaves;
  DataCounts counts;
  std::string error;
  ASSERT_TRUE(readDataFile(path, maker, leaves, counts, error)) << error;
  std::filesystem::remove(path);
  constexpr std::size_t N = std::size(POSITIONS);
  ASSERT_EQ(leaves.size(), N);
  EXPECT_EQ(counts.inCheck, 1);

  ErrorMeter meter(board.movetable, 2);
  // With K = 0 every prediction is one half: the error is the results'
  // spread around it, (1/4 + 1/4 + 0 + 1/4 + 1/4 + 1/4 + 0) / 7.
  EXPECT_DOUBLE_EQ(meter.error(leaves, w, 0.0), 1.25 / 7.0);
  for (const double k : {0.5, 1.3}) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(meter.error(leaves, w, k), expectedError(board, k), 1e-12);
  }
}

// orv-tune's "error before" is that mean at the K it fitted (and printed).
TEST(TuneError, ToolReportsTheMeanAtItsK) {
  const std::string path = tempPath("tool.txt");
  std::ofstream(path, std::ios::binary) << dataText();
  const std::string out = tempPath("weights.txt");
  const test::ProgramRun r =
      test::runInEmptyDirectory(std::string(ORV_BINARY_DIR) + "/orv-tune",
                                {"--data", ORV_RUN_DIR, "--rounds", "1", "--passes", "1", "--out", out, path}, "", 120000);
  std::filesystem::remove(path);
  std::filesystem::remove(out);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.err;
  EXPECT_NE(r.out.find("fitted on: 7, held out: 0\n"), std::string::npos) << r.out;
  const std::size_t kAt = r.out.find("K: ");
  const std::size_t errorAt = r.out.find("error before: ");
  ASSERT_NE(kAt, std::string::npos) << r.out;
  ASSERT_NE(errorAt, std::string::npos) << r.out;
  const double k = std::strtod(r.out.c_str() + kAt + 3, nullptr);
  const double printed = std::strtod(r.out.c_str() + errorAt + 14, nullptr);
  // Inside its range, so the error is flat in K there and K's last printed
  // digit does not move the error's eighth.
  ASSERT_GT(k, 0.02);
  ASSERT_LT(k, 9.0);
  Chessboard board;
  EXPECT_NEAR(printed, expectedError(board, k), 1e-8) << r.out;
}

// The evaluation's late-game term (all eight pawns kept) starts after the
// 20th position of the game; a leaf is late from the same position on, so
// its evaluation is the engine's at each side of the edge.
TEST(TuneError, LateFlagBeginsWhereTheEvaluationBeginsIt) {
  struct Case {
    const char* fen;
    int positionNumber;  // the position's number in its game, as the board counts
    bool late;
  };
  const Case cases[] = {
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 10", 19, false},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 10", 20, false},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 11", 21, true},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 11", 22, true},
  };
  Chessboard board, scratch;
  const EvalWeights w;
  LeafMaker maker(board, w);
  PawnStructure ps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const float engine = engineEval(board, c.fen, w);
    ASSERT_EQ(board.movenr, c.positionNumber);
    // The edge is where the engine's evaluation changes.
    const std::string early = std::string(c.fen).substr(0, std::string(c.fen).rfind(' ')) + " 1";
    EXPECT_EQ(engine != engineEval(board, early, w), c.late);
    DataLine line;
    line.fen = c.fen;
    Leaf leaf;
    std::string why;
    ASSERT_EQ(maker.make(line, leaf, why), LeafMaker::Outcome::Leaf) << why;
    EXPECT_EQ((leaf.flags & LEAF_LATE) != 0, c.late);
    EXPECT_EQ(leafEval(scratch, ps, leaf, w), engine);
  }
}

}  // namespace
}  // namespace orv
