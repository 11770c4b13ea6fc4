// The tuner's pieces: the data lines, the quiet leaves, the error and the
// descent that must find a known weight vector again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "board/chessboard.h"
#include "eval/evaluation.h"
#include "eval/weight_file.h"
#include "tune/tune_data.h"
#include "tune/tuner.h"

namespace orv {
namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(TuneData, LinesAreReadOrRefusedWithTheirReason) {
  struct Case {
    std::string line;
    LineKind kind;
    const char* fenOrReason;  // the FEN read, or the reason
    float result;
    int32_t score;
  };
  const Case cases[] = {
      {START + " | 1-0 | 35", LineKind::Data, START.c_str(), 1.0f, 35},
      {START + "|0-1|-1200\r", LineKind::Data, START.c_str(), 0.0f, -1200},
      {"8/8/8/4k3/8/8/4K3/8  b   -  - | 1/2-1/2 |\t0", LineKind::Data, "8/8/8/4k3/8/8/4K3/8 b - -", 0.5f, 0},
      {"# a remark | 1-0 | 3", LineKind::Skip, "", 0, 0},
      {" \t", LineKind::Skip, "", 0, 0},
      {"", LineKind::Skip, "", 0, 0},
      {START + " | 1-0", LineKind::Bad, "not three parts separated by '|'", 0, 0},
      {START + " | 1-0 | 3 | 4", LineKind::Bad, "not three parts separated by '|'", 0, 0},
      {"8/8/8/4k3/8/8/4K3/8 w - | 1-0 | 3", LineKind::Bad, "the position has 3 FEN fields, not 4 to 6", 0, 0},
      {START + " 7 | 1-0 | 3", LineKind::Bad, "the position has 7 FEN fields, not 4 to 6", 0, 0},
      {START + " | 1:0 | 3", LineKind::Bad, "the result is not 1-0, 0-1 or 1/2-1/2", 0, 0},
      {START + " | 0.5 | 3", LineKind::Bad, "the result is not 1-0, 0-1 or 1/2-1/2", 0, 0},
      {START + " | 1-0 | 3.5", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | +3", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | ", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | 99999999999", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | 2147483647", LineKind::Data, START.c_str(), 1.0f, 2147483647},
      {START + " | 1-0 | -2147483648", LineKind::Data, START.c_str(), 1.0f, -2147483647 - 1},
      {START + " | 1-0 | 2147483648", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | -2147483649", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | 3 4", LineKind::Bad, "the score is not a whole number of centipawns", 0, 0},
      {START + " | 1-0 | 3\x01", LineKind::Bad, "a byte that is not printable ASCII", 0, 0},
      {START + " | 1-0 | 3\xff", LineKind::Bad, "a byte that is not printable ASCII", 0, 0},
      {std::string("8/8/8/4k3/8/8/4K3/8 w - -") + '\0' + " | 1-0 | 3", LineKind::Bad, "a NUL byte", 0, 0},
      {START + " | 1-0 | " + std::string(DATA_LINE_MAX, '1'), LineKind::Bad, "longer than 512 bytes", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DataLine d;
    std::string why;
    ASSERT_EQ(parseDataLine(c.line, d, why), c.kind) << why;
    if (c.kind == LineKind::Data) {
      EXPECT_EQ(d.fen, c.fenOrReason);
      EXPECT_EQ(d.result, c.result);
      EXPECT_EQ(d.score, c.score);
    } else if (c.kind == LineKind::Bad) {
      EXPECT_EQ(why, c.fenOrReason);
    }
  }
}

std::string tempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("orv-tune-" + std::to_string(getpid()) + "-" + name);
}

// Damaged lines are skipped and counted (the first ones with file, line
// and reason); positions in check or with a mate score are dropped; a file
// with no good line at all, or none at all, is refused.
TEST(TuneData, FilesCountWhatTheySkip) {
  Chessboard board;
  EvalWeights w;
  LeafMaker maker(board, w);
  const std::string path = tempPath("data.txt");
  std::ofstream(path) << "# games\n"
                      << START << " | 1-0 | 20\n"
                      << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - | 1-0 | 20\n"  // bad letter
                      << "4k3/8/8/8/8/8/8/4K2R b - - 0 40 | 1-0 | 20\n"
                      << "4k3/8/8/8/8/8/8/4K2R w - - 0 40 | 1-0 | 31990\n"                // mate score
                      << "4k3/8/8/8/8/8/8/4R2K b - - 0 40 | 1-0 | 500\n"                  // in check
                      << START << " | 1-0 |" << std::string(1000, ' ') << "20\n"           // over-long
                      << "\n"
                      << START << " | 1/2-1/2 | -20";                                     // no final line end
  std::vector<Leaf> leaves;
  DataCounts counts;
  std::string error;
  ASSERT_TRUE(readDataFile(path, maker, leaves, counts, error)) << error;
  EXPECT_EQ(counts.lines, 9);
  EXPECT_EQ(counts.positions, 5);
  EXPECT_EQ(counts.bad, 2);
  EXPECT_EQ(counts.mate, 1);
  EXPECT_EQ(counts.inCheck, 1);
  EXPECT_EQ(counts.used, 3);
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_EQ(leaves[0].result, 1.0f);
  EXPECT_EQ(leaves[2].result, 0.5f);
  ASSERT_EQ(counts.firstBad.size(), 2u);
  EXPECT_EQ(counts.firstBad[0].rfind(path + " line 3: bad FEN", 0), 0u) << counts.firstBad[0];
  EXPECT_EQ(counts.firstBad[1], path + " line 7: longer than 512 bytes");

  std::ofstream(path, std::ios::trunc) << "# nothing good\n" << START << " | win | 3\n";
  EXPECT_FALSE(readDataFile(path, maker, leaves, counts, error));
  EXPECT_EQ(error, path + ": no good data line");
  std::filesystem::remove(path);
  EXPECT_FALSE(readDataFile(path, maker, leaves, counts, error));
  EXPECT_EQ(error, "cannot open " + path);
  EXPECT_EQ(leaves.size(), 3u);
}

// Positions near the bench positions: each bench position and the ones a
// few random moves away from it (seeded: the same every run), not in check.
std::vector<Leaf> nearBenchLeaves(Chessboard& board, LeafMaker& maker, int walks, std::vector<float>* values = nullptr,
                                  std::vector<bool>* whiteToMove = nullptr) {
  std::mt19937 gen(2026);
  std::vector<Leaf> leaves;
  for (const std::string& fen : benchPositions()) {
    for (int walk = 0; walk < walks; ++walk) {
      if (!board.setPosition(fen)) continue;
      const int plies = walk == 0 ? 0 : 1 + static_cast<int>(gen() % 6);
      bool ok = true;
      for (int p = 0; p < plies && ok; ++p) {
        std::vector<Move*> moves = board.legalMoves();
        if (moves.empty()) ok = false;
        else board.doMove(moves[gen() % moves.size()]);
      }
      if (!ok || board.isCheck()) continue;
      Leaf leaf;
      const float v = maker.resolveBoard(0.5f, leaf);
      if (values) values->push_back(v);
      if (whiteToMove) whiteToMove->push_back(board.wturn);
      leaves.push_back(leaf);
    }
  }
  return leaves;
}

// A leaf set up again from its compact form evaluates to exactly the
// quiescence score it was resolved with: the capture line is played to its
// end and the side to move, the castling rights and the game's lateness
// survive the trip.
TEST(TuneData, LeafEvaluatesToItsQuiescenceScore) {
  Chessboard board;
  EvalWeights w;
  LeafMaker maker(board, w);
  std::vector<float> values;
  std::vector<bool> white;
  const std::vector<Leaf> leaves = nearBenchLeaves(board, maker, 8, &values, &white);
  ASSERT_GT(leaves.size(), 200u);
  Chessboard scratch;
  PawnStructure ps;
  int captured = 0;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const float e = leafEval(scratch, ps, leaves[i], w);
    EXPECT_EQ(e, white[i] ? values[i] : -values[i]) << leafFen(leaves[i]);
    captured += ((leaves[i].flags & LEAF_WHITE_TO_MOVE) != 0) != white[i];
  }
  // Some leaves lie behind an odd number of captures.
  EXPECT_GT(captured, 0);
  // Late in a game (move 40) the all-pawns term may count: the leaf keeps that.
  ASSERT_TRUE(board.setGamePosition("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 40"));
  Leaf late;
  const float v = maker.resolveBoard(1.0f, late);
  EXPECT_NE(late.flags & LEAF_LATE, 0);
  EXPECT_EQ(leafEval(scratch, ps, late, w), v);
}

// The error does not depend on how many threads sum it: the same bits.
TEST(Tuner, ErrorIsTheSameOnAnyNumberOfThreads) {
  Chessboard board;
  EvalWeights w;
  LeafMaker maker(board, w);
  std::vector<Leaf> leaves = nearBenchLeaves(board, maker, 8);
  std::mt19937 gen(7);
  const std::size_t n = leaves.size();
  while (leaves.size() < 3 * ERROR_BLOCK) {
    Leaf l = leaves[leaves.size() % n];
    l.result = static_cast<float>(gen() % 3) / 2.0f;
    leaves.push_back(l);
  }
  ErrorMeter one(board.movetable, 1), two(board.movetable, 2), three(board.movetable, 3);
  const double e1 = one.error(leaves, w, 1.1);
  EXPECT_EQ(std::bit_cast<uint64_t>(e1), std::bit_cast<uint64_t>(two.error(leaves, w, 1.1)));
  EXPECT_EQ(std::bit_cast<uint64_t>(e1), std::bit_cast<uint64_t>(three.error(leaves, w, 1.1)));
  EXPECT_GT(e1, 0.0);
}

// Results drawn from a known vector (as their expected values, a fraction
// per position) that differs from the defaults in a few weights: tuning
// from the defaults finds K again, lowers the error to near nothing and
// moves those weights to near their known values.
TEST(Tuner, RecoversAKnownVector) {
  Chessboard board;
  const EvalWeights defaults;
  LeafMaker maker(board, defaults);
  std::vector<Leaf> leaves = nearBenchLeaves(board, maker, 16);
  ASSERT_GT(leaves.size(), 400u);

  EvalWeights known;
  known.ISOLATED_PAWN = 0.8f;
  known.BISHOP_PAIR = 0.6f;
  known.KINGSC = 1.5f;
  known.TURN = 0.3f;
  constexpr double K = 1.2;
  ErrorMeter meter(board.movetable, 2);
  const std::vector<float> e = meter.evals(leaves, known);
  for (std::size_t i = 0; i < leaves.size(); ++i)
    leaves[i].result = static_cast<float>(sigmoid(K, static_cast<double>(e[i])));

  const double k = fitK(meter, leaves, defaults);
  EXPECT_NEAR(k, K, 0.2);
  const double before = meter.error(leaves, defaults, k);
  const DescentResult r = descend(meter, leaves, defaults, k, DescentOptions{});
  EXPECT_LT(r.error, before / 10.0);
  struct Moved {
    const char* name;
    float EvalWeights::*member;
  };
  for (const Moved m : {Moved{"ISOLATED_PAWN", &EvalWeights::ISOLATED_PAWN},
                        Moved{"BISHOP_PAIR", &EvalWeights::BISHOP_PAIR}, Moved{"KINGSC", &EvalWeights::KINGSC},
                        Moved{"TURN", &EvalWeights::TURN}}) {
    SCOPED_TRACE(m.name);
    const float start = defaults.*m.member, target = known.*m.member, got = r.weights.*m.member;
    // At least three quarters of the way there.
    EXPECT_LT(std::fabs(got - target), 0.25f * std::fabs(target - start)) << got;
  }
  EXPECT_EQ(r.weights.CASTLE, defaults.CASTLE);
  EXPECT_GT(r.weights.THREATDIFF, 0.0f);
  EXPECT_GT(r.weights.CENTRECONTROL, 0.0f);
}

}  // namespace
}  // namespace orv
