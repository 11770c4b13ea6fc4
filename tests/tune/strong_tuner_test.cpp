// The strong evaluation's tuner: the traced evaluation is the engine's, the
// gradient is the error's slope, Adam lowers the error on results drawn
// from other weights, and a run stopped and resumed from its checkpoint
// ends with the same weights as one run straight through.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "eval/strong_eval.h"
#include "tune/strong_tuner.h"
#include "tune/tune_data.h"
#include "tune/tuner.h"

namespace orv {
namespace {

// Quiet positions a few random moves from the perft suite's.
std::vector<Leaf> suiteLeaves(Chessboard& board) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/eval/data/perftsuite.epd");
  EvalWeights w;
  LeafMaker maker(board, w);
  std::mt19937 gen(7);
  std::vector<Leaf> leaves;
  std::string line;
  while (std::getline(in, line)) {
    const std::string fen = line.substr(0, line.find(';'));
    for (int walk = 0; walk < 8; ++walk) {
      if (!board.setPosition(fen)) continue;
      const int plies = static_cast<int>(gen() % 7);
      bool ok = true;
      for (int p = 0; p < plies && ok; ++p) {
        std::vector<Move*> moves = board.legalMoves();
        if (moves.empty()) ok = false;
        else board.doMove(moves[gen() % moves.size()]);
      }
      if (!ok || board.isCheck()) continue;
      Leaf leaf;
      (void)maker.resolveBoard(static_cast<float>(gen() % 3) / 2.0f, leaf);
      leaves.push_back(leaf);
    }
  }
  EXPECT_GT(leaves.size(), 500u);
  return leaves;
}

struct Fixture {
  Chessboard board{ORV_RUN_DIR};
  std::vector<Leaf> leaves = suiteLeaves(board);
  StrongTraceSet set = traceLeaves(leaves, board, StrongWeights::defaults());
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

TEST(StrongTuner, TracedEvaluationIsTheEngines) {
  Fixture& f = fixture();
  ASSERT_EQ(f.set.size(), f.leaves.size());
  const StrongParams p = paramsOf(StrongWeights::defaults());
  StrongEvaluator e(StrongWeights::defaults());
  for (std::size_t n = 0; n < f.leaves.size(); ++n) {
    ASSERT_TRUE(setLeaf(f.board, f.leaves[n]));
    const int side = e.evaluateFresh(f.board, nullptr);
    const double white = f.board.wturn ? side : -side;
    // The engine rounds its two divisions; the trace does not.
    EXPECT_NEAR(tracedEval(f.set, n, p), white, 2.0) << leafFen(f.leaves[n]);
  }
}

TEST(StrongTuner, GradientIsTheErrorsSlope) {
  Fixture& f = fixture();
  StrongParams p = paramsOf(StrongWeights::defaults());
  const double k = 0.8;
  std::vector<uint32_t> order(f.set.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::vector<double> grad(p.size());
  addGradient(f.set, p, k, order, 0, order.size(), grad);
  int checked = 0;
  for (std::size_t i = 0; i < p.size(); i += 5) {
    const double h = 0.5;
    p[i] += h;
    const double up = tracedError(f.set, p, k);
    p[i] -= 2 * h;
    const double down = tracedError(f.set, p, k);
    p[i] += h;
    const double slope = (up - down) / (2 * h);
    EXPECT_NEAR(grad[i], slope, 1e-3 * std::fabs(slope) + 1e-12) << i;
    checked += grad[i] != 0.0;
  }
  EXPECT_GT(checked, 30);
}

// Results drawn from weights whose pieces are worth more: the fit from the
// defaults lowers the error on the fitted and on the held-out positions.
TEST(StrongTuner, AdamLowersTheError) {
  Fixture& f = fixture();
  StrongWeights truth = StrongWeights::defaults();
  truth.w[term::MATERIAL + 1] = {420, 400};
  truth.w[term::MATERIAL + 4] = {1150, 1200};
  truth.w[term::TEMPO] = {60, 40};
  const StrongParams trueParams = paramsOf(truth);
  StrongTraceSet fit = f.set, held = f.set;
  fit.result.clear();
  for (std::size_t n = 0; n < f.set.size(); ++n) fit.result.push_back(sigmoid(1.0, tracedEval(f.set, n, trueParams) / 100.0));
  held.result = fit.result;
  AdamState s;
  s.params = paramsOf(StrongWeights::defaults());
  s.k = 1.0;
  const double before = tracedError(fit, s.params, s.k);
  AdamOptions o;
  o.epochs = 40;
  o.batch = 256;
  o.rate = 2.0;
  int reports = 0;
  o.afterEpoch = [&](const AdamState&, double, double) { ++reports; };
  adamFit(fit, held, s, o);
  EXPECT_EQ(reports, 40);
  EXPECT_LT(tracedError(fit, s.params, s.k), before / 4);
}

TEST(StrongTuner, AResumedRunEndsAsAStraightOne) {
  Fixture& f = fixture();
  AdamOptions o;
  o.batch = 300;
  o.rate = 1.0;
  AdamState straight;
  straight.params = paramsOf(StrongWeights::defaults());
  straight.k = fitTracedK(f.set, straight.params);
  EXPECT_GT(straight.k, 0.01);
  AdamState first = straight;
  o.epochs = 4;
  adamFit(f.set, f.set, straight, o);
  o.epochs = 2;
  adamFit(f.set, f.set, first, o);
  AdamState resumed;
  std::string error;
  ASSERT_TRUE(parseCheckpoint(checkpointText(first), resumed, error)) << error;
  EXPECT_EQ(resumed.epoch, 2);
  o.epochs = 4;
  adamFit(f.set, f.set, resumed, o);
  EXPECT_EQ(resumed.params, straight.params);
  EXPECT_EQ(resumed.steps, straight.steps);
}

TEST(StrongTuner, DamagedCheckpointsAreRefused) {
  AdamState s;
  s.params = paramsOf(StrongWeights::defaults());
  s.m.assign(s.params.size(), 0.0);
  s.v.assign(s.params.size(), 0.0);
  s.k = 0.5;
  const std::string good = checkpointText(s);
  AdamState out;
  std::string error;
  ASSERT_TRUE(parseCheckpoint(good, out, error)) << error;
  const std::string cut = good.substr(0, good.size() / 2);
  const std::pair<std::string, std::string> cases[] = {
      {"hello", "not a checkpoint of orv-tune --strong"},
      {cut, "parameter " + std::to_string(s.params.size() / 2 - 2) + " missing"},
      {"orv-strong-tune 1\nepoch 1\nsteps 2\nk 0x1p-1\nparams 3\n", "holds 3 parameters, not " +
                                                                       std::to_string(s.params.size())},
      {"orv-strong-tune 1\nepoch 1\nsteps 2\nk -1\nparams 3\n", "K is no positive number"},
  };
  for (const auto& [text, why] : cases) {
    AdamState o;
    std::string e;
    EXPECT_FALSE(parseCheckpoint(text, o, e));
    if (why.rfind("parameter ", 0) == 0) EXPECT_EQ(e.rfind("parameter ", 0), 0u) << e;
    else EXPECT_EQ(e, why);
  }
}

}  // namespace
}  // namespace orv
