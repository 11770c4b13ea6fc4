#pragma once
// Fitting the evaluation weights to game results: the mean squared error
// between each quiet position's result and sigmoid(K x eval) (eval in
// pawns from White's view), K fitted first with the starting weights and
// then held, minimised by coordinate descent on a linearised evaluation
// that is checked against the real one after every round.
//
// Everything is deterministic given the leaves: the error is summed in
// fixed blocks of positions, each block by one thread in order, and the
// block sums are added in block order, whatever the number of threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eval/weights.h"
#include "tune/tune_data.h"

namespace orv {

class MoveTable;

[[nodiscard]] double sigmoid(double k, double eval);

// The error of a set of leaves under given weights, on several threads.
class ErrorMeter {
 public:
  // Each thread works on its own board over a copy of `tables`.
  ErrorMeter(const MoveTable& tables, int threads);
  ~ErrorMeter();
  ErrorMeter(const ErrorMeter&) = delete;
  ErrorMeter& operator=(const ErrorMeter&) = delete;
  [[nodiscard]] double error(const std::vector<Leaf>& leaves, const EvalWeights& w, double k);
  // Every leaf's evaluation (pawns, White's view), in order.
  [[nodiscard]] std::vector<float> evals(const std::vector<Leaf>& leaves, const EvalWeights& w);

  // The evaluation near w, linear in the weights `fields` (indices into
  // WEIGHT_FIELDS): every leaf's evaluation at w, and for each weight j
  // the slope (eval(w with weight j raised by steps[j]) - eval(w)) / steps[j].
  struct Linearised {
    std::vector<double> base;                 // [leaf]
    std::vector<std::vector<float>> slopes;   // [j][leaf]
  };
  [[nodiscard]] Linearised linearise(const std::vector<Leaf>& leaves, const EvalWeights& w,
                                     const std::vector<int>& fields, const std::vector<float>& steps);
  // The error with every leaf's evaluation at evals[i] + slope[i] * delta.
  [[nodiscard]] double modelError(const std::vector<Leaf>& leaves, const std::vector<double>& evals,
                                  const std::vector<float>& slope, double delta, double k);
  // The error with every leaf's evaluation at evals[i].
  [[nodiscard]] double modelError(const std::vector<Leaf>& leaves, const std::vector<double>& evals, double k);
  [[nodiscard]] int threads() const { return static_cast<int>(workers_.size()); }

 private:
  struct Worker;
  // Runs job(worker, block) for every block, the blocks shared out in a
  // fixed way.
  void forBlocks(std::size_t blocks, const std::function<void(Worker&, std::size_t)>& job);
  // The mean of (result - sigmoid(k x eval(worker, i)))^2 over the leaves,
  // summed block by block in block order.
  double meanError(const std::vector<Leaf>& leaves, double k,
                   const std::function<double(Worker&, std::size_t)>& eval);
  std::vector<std::unique_ptr<Worker>> workers_;
};

inline constexpr std::size_t ERROR_BLOCK = 4096;

// The K that minimises the error of `leaves` under `w` (a golden-section
// search over log K within [0.01, 10]).
[[nodiscard]] double fitK(ErrorMeter& meter, const std::vector<Leaf>& leaves, const EvalWeights& w);

// Which weights the descent moves: every one except CASTLE (a bonus of the
// search line, zero at a root position), by their index in WEIGHT_FIELDS.
[[nodiscard]] std::vector<int> tunedWeightIndices();

struct DescentOptions {
  int maxRounds = 12;    // linearisations, at most
  int maxPasses = 40;    // passes over the weights within a round, at most
  int halvings = 4;      // the steps are halved this often before a round ends
  // Called after every round with its number, the real error of its
  // weights and whether they were kept (progress reports); may be empty.
  std::function<void(int round, double error, bool kept)> afterRound;
};

struct DescentResult {
  EvalWeights weights;
  double error = 0.0;  // on the leaves descended on, with the real evaluation
  int rounds = 0;      // rounds whose weights were kept
};

// Fits the weights from `start`, in rounds. A round linearises the
// evaluation at the current weights (one slope per weight and leaf), then
// descends on that model coordinate-wise: for each tuned weight in turn,
// try +step and then -step and keep a change that lowers the modelled
// error; a pass with no change halves every step. The first step of a
// weight is a tenth of its size (at least 0.02). The round's weights are
// kept only if the real evaluation's error is lower; a round that does not
// gain is tried again with steps half as large, up to `halvings` times.
// ENDGAME, a threshold rather than a factor, is stepped on the real
// evaluation once per round instead. A divisor stays above zero and every
// weight within WEIGHT_BOUND. The same leaves give the same result on any
// number of threads.
[[nodiscard]] DescentResult descend(ErrorMeter& meter, const std::vector<Leaf>& leaves, const EvalWeights& start,
                                    double k, const DescentOptions& options);

}  // namespace orv
