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

double ErrorMeter::meanError(const std::vector<Leaf>& leaves, double k,
                             const std::function<double(Worker&, std::size_t)>& eval) {
  if (leaves.empty()) return 0.0;
  const std::size_t blocks = (leaves.size() + ERROR_BLOCK - 1) / ERROR_BLOCK;
  std::vector<double> sums(blocks, 0.0);
  forBlocks(blocks, [&](Worker& wk, std::size_t b) {
    double s = 0.0;
    const std::size_t end = std::min(leaves.size(), (b + 1) * ERROR_BLOCK);
    for (std::size_t i = b * ERROR_BLOCK; i < end; ++i) {
      const double d = static_cast<double>(leaves[i].result) - sigmoid(k, eval(wk, i));
      s += d * d;
    }
    sums[b] = s;
  });
  double total = 0.0;
  for (double s : sums) total += s;
  return total / static_cast<double>(leaves.size());
}

double ErrorMeter::error(const std::vector<Leaf>& leaves, const EvalWeights& w, double k) {
  return meanError(leaves, k, [&](Worker& wk, std::size_t i) {
    return static_cast<double>(leafEval(wk.board, wk.ps, leaves[i], w));
  });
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

ErrorMeter::Linearised ErrorMeter::linearise(const std::vector<Leaf>& leaves, const EvalWeights& w,
                                             const std::vector<int>& fields, const std::vector<float>& steps) {
  Linearised out;
  out.base.assign(leaves.size(), 0.0);
  out.slopes.assign(fields.size(), std::vector<float>(leaves.size(), 0.0f));
  std::vector<EvalWeights> raised(fields.size(), w);
  for (std::size_t j = 0; j < fields.size(); ++j)
    raised[j].*WEIGHT_FIELDS[static_cast<std::size_t>(fields[j])].member += steps[j];
  const std::size_t blocks = (leaves.size() + ERROR_BLOCK - 1) / ERROR_BLOCK;
  forBlocks(blocks, [&](Worker& wk, std::size_t b) {
    const std::size_t end = std::min(leaves.size(), (b + 1) * ERROR_BLOCK);
    for (std::size_t i = b * ERROR_BLOCK; i < end; ++i) {
      if (!setLeaf(wk.board, leaves[i])) continue;
      const float base = setLeafEval(wk.board, wk.ps, leaves[i], w);
      out.base[i] = static_cast<double>(base);
      for (std::size_t j = 0; j < fields.size(); ++j)
        out.slopes[j][i] = (setLeafEval(wk.board, wk.ps, leaves[i], raised[j]) - base) / steps[j];
    }
  });
  return out;
}

double ErrorMeter::modelError(const std::vector<Leaf>& leaves, const std::vector<double>& evals,
                              const std::vector<float>& slope, double delta, double k) {
  return meanError(leaves, k, [&](Worker&, std::size_t i) { return evals[i] + static_cast<double>(slope[i]) * delta; });
}

double ErrorMeter::modelError(const std::vector<Leaf>& leaves, const std::vector<double>& evals, double k) {
  return meanError(leaves, k, [&](Worker&, std::size_t i) { return evals[i]; });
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

namespace {

float firstStep(float v) { return std::max(0.02f, std::fabs(v) / 10.0f); }

bool allowed(const WeightField& f, float v) { return !(std::fabs(v) > WEIGHT_BOUND) && (!f.divisor || v > 0.0f); }

const WeightField& field(int i) { return WEIGHT_FIELDS[static_cast<std::size_t>(i)]; }

}  // namespace

DescentResult descend(ErrorMeter& meter, const std::vector<Leaf>& leaves, const EvalWeights& start, double k,
                      const DescentOptions& options) {
  DescentResult r;
  r.weights = start;
  r.error = meter.error(leaves, start, k);
  // The endgame threshold decides which terms count at all: a slope means
  // nothing for it, so it is stepped on the real evaluation.
  std::vector<int> linear;
  int threshold = -1;
  for (int i : tunedWeightIndices()) {
    if (field(i).member == &EvalWeights::ENDGAME) threshold = i;
    else linear.push_back(i);
  }
  float thresholdStep = threshold >= 0 ? firstStep(start.*field(threshold).member) : 0.0f;
  float scale = 1.0f;
  int shrinks = 0;
  for (int round = 1; round <= options.maxRounds && !linear.empty(); ++round) {
    std::vector<float> step;
    for (int i : linear) step.push_back(firstStep(r.weights.*field(i).member) * scale);
    const ErrorMeter::Linearised model = meter.linearise(leaves, r.weights, linear, step);
    std::vector<double> evals = model.base;
    double modelled = meter.modelError(leaves, evals, k);
    EvalWeights trial = r.weights;
    int halvings = 0;
    for (int pass = 0; pass < options.maxPasses; ++pass) {
      bool improved = false;
      for (std::size_t j = 0; j < linear.size(); ++j) {
        const WeightField& f = field(linear[j]);
        const float old = trial.*f.member;
        for (const float sign : {1.0f, -1.0f}) {
          const float v = old + sign * step[j];
          if (!allowed(f, v)) continue;
          const double delta = static_cast<double>(v) - static_cast<double>(old);
          const double e = meter.modelError(leaves, evals, model.slopes[j], delta, k);
          if (e < modelled) {
            modelled = e;
            trial.*f.member = v;
            const std::vector<float>& slope = model.slopes[j];
            for (std::size_t n = 0; n < evals.size(); ++n) evals[n] += static_cast<double>(slope[n]) * delta;
            improved = true;
            break;
          }
        }
      }
      if (!improved) {
        if (++halvings > options.halvings) break;
        for (float& s : step) s /= 2.0f;
      }
    }
    double error = meter.error(leaves, trial, k);
    if (threshold >= 0) {
      const WeightField& f = field(threshold);
      bool moved = false;
      for (const float sign : {1.0f, -1.0f}) {
        const float v = trial.*f.member + sign * thresholdStep;
        if (!allowed(f, v)) continue;
        EvalWeights t = trial;
        t.*f.member = v;
        const double e = meter.error(leaves, t, k);
        if (e < error) {
          error = e;
          trial = t;
          moved = true;
          break;
        }
      }
      if (!moved) thresholdStep /= 2.0f;
    }
    const bool kept = error < r.error;
    if (options.afterRound) options.afterRound(round, error, kept);
    if (kept) {
      const double gain = r.error - error;
      r.weights = trial;
      r.error = error;
      ++r.rounds;
      // Another round would find next to nothing.
      if (gain < 1e-6 * r.error) break;
    } else {
      // The model strayed too far from the real evaluation: smaller steps.
      if (++shrinks > options.halvings) break;
      scale /= 2.0f;
    }
  }
  return r;
}

}  // namespace orv
