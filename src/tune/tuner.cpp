#include "tune/tuner.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "board/chessboard.h"
#include "eval/weight_file.h"

namespace orv {

double sigmoid(double k, double eval) { return 1.0 / (1.0 + std::exp(-k * eval)); }

struct ErrorMeter::Worker {
  explicit Worker(const MoveTable& tables) : board(tables) {}
  Chessboard board;
  PawnStructure ps;
};

ErrorMeter::ErrorMeter(const MoveTable& tables, int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) workers_.push_back(std::make_unique<Worker>(tables));
}

ErrorMeter::~ErrorMeter() = default;

void ErrorMeter::forBlocks(std::size_t blocks, const std::function<void(Worker&, std::size_t)>& job) {
  const std::size_t n = workers_.size();
  auto share = [&](std::size_t t) {
    for (std::size_t b = t; b < blocks; b += n) job(*workers_[t], b);
  };
  std::vector<std::thread> others;
  for (std::size_t t = 1; t < n && t < blocks; ++t) others.emplace_back(share, t);
  share(0);
  for (auto& th : others) th.join();
}

double ErrorMeter::error(const std::vector<Leaf>& leaves, const EvalWeights& w, double k) {
  if (leaves.empty()) return 0.0;
  const std::size_t blocks = (leaves.size() + ERROR_BLOCK - 1) / ERROR_BLOCK;
  std::vector<double> sums(blocks, 0.0);
  forBlocks(blocks, [&](Worker& wk, std::size_t b) {
    double s = 0.0;
    const std::size_t end = std::min(leaves.size(), (b + 1) * ERROR_BLOCK);
    for (std::size_t i = b * ERROR_BLOCK; i < end; ++i) {
      const double e = static_cast<double>(leafEval(wk.board, wk.ps, leaves[i], w));
      const double d = static_cast<double>(leaves[i].result) - sigmoid(k, e);
      s += d * d;
    }
    sums[b] = s;
  });
  double total = 0.0;
  for (double s : sums) total += s;
  return total / static_cast<double>(leaves.size());
}

std::vector<float> ErrorMeter::evals(const std::vector<Leaf>& leaves, const EvalWeights& w) {
  std::vector<float> out(leaves.size(), 0.0f);
  const std::size_t blocks = (leaves.size() + ERROR_BLOCK - 1) / ERROR_BLOCK;
  forBlocks(blocks, [&](Worker& wk, std::size_t b) {
    const std::size_t end = std::min(leaves.size(), (b + 1) * ERROR_BLOCK);
    for (std::size_t i = b * ERROR_BLOCK; i < end; ++i) out[i] = leafEval(wk.board, wk.ps, leaves[i], w);
  });
  return out;
}

double fitK(ErrorMeter& meter, const std::vector<Leaf>& leaves, const EvalWeights& w) {
  // The evaluations do not depend on K: work them out once.
  const std::vector<float> e = meter.evals(leaves, w);
  auto err = [&](double logK) {
    const double k = std::exp(logK);
    double s = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      const double d = static_cast<double>(leaves[i].result) - sigmoid(k, static_cast<double>(e[i]));
      s += d * d;
    }
    return s;
  };
  const double phi = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = std::log(0.01), b = std::log(10.0);
  double c = b - phi * (b - a), d = a + phi * (b - a);
  double fc = err(c), fd = err(d);
  for (int i = 0; i < 60; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - phi * (b - a);
      fc = err(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + phi * (b - a);
      fd = err(d);
    }
  }
  return std::exp((a + b) / 2.0);
}

std::vector<int> tunedWeightIndices() {
  std::vector<int> out;
  for (int i = 0; i < WEIGHT_COUNT; ++i)
    if (WEIGHT_FIELDS[static_cast<std::size_t>(i)].member != &EvalWeights::CASTLE) out.push_back(i);
  return out;
}

DescentResult descend(ErrorMeter& meter, const std::vector<Leaf>& leaves, const EvalWeights& start, double k,
                      const DescentOptions& options) {
  DescentResult r;
  r.weights = start;
  r.error = meter.error(leaves, start, k);
  const std::vector<int> tuned = tunedWeightIndices();
  std::vector<float> step;
  for (int i : tuned) step.push_back(std::max(0.02f, std::fabs(start.*WEIGHT_FIELDS[static_cast<std::size_t>(i)].member) / 10.0f));
  int halvings = 0;
  while (r.passes < options.maxPasses) {
    ++r.passes;
    bool improved = false;
    for (std::size_t j = 0; j < tuned.size(); ++j) {
      const WeightField& f = WEIGHT_FIELDS[static_cast<std::size_t>(tuned[j])];
      const float old = r.weights.*f.member;
      for (const float sign : {1.0f, -1.0f}) {
        const float v = old + sign * step[j];
        if (std::fabs(v) > WEIGHT_BOUND || (f.divisor && !(v > 0.0f))) continue;
        EvalWeights trial = r.weights;
        trial.*f.member = v;
        const double e = meter.error(leaves, trial, k);
        if (e < r.error) {
          r.error = e;
          r.weights = trial;
          improved = true;
          break;
        }
      }
    }
    if (options.afterPass) options.afterPass(r.passes, r.error, r.weights);
    if (!improved) {
      if (++halvings > options.halvings) break;
      for (float& s : step) s /= 2.0f;
    }
  }
  return r;
}

}  // namespace orv
