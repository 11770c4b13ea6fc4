#pragma once
// Fitting the evaluation weights to game results: the mean squared error
// between each quiet position's result and sigmoid(K x eval) (eval in
// pawns from White's view), K fitted first with the starting weights and
// then held, minimised by coordinate descent.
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
  [[nodiscard]] int threads() const { return static_cast<int>(workers_.size()); }

 private:
  struct Worker;
  // Runs job(worker, block) for every block, the blocks shared out in a
  // fixed way.
  void forBlocks(std::size_t blocks, const std::function<void(Worker&, std::size_t)>& job);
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
  int maxPasses = 40;    // passes over the weights, at most
  int halvings = 4;      // the steps are halved this often before the descent ends
  // Called after every pass with its number, the error and the weights
  // (progress reports); may be empty.
  std::function<void(int pass, double error, const EvalWeights& w)> afterPass;
};

struct DescentResult {
  EvalWeights weights;
  double error = 0.0;  // on the leaves descended on
  int passes = 0;
};

// Coordinate descent from `start`: for each tuned weight in turn, try
// +step and then -step and keep a change that lowers the error; a pass
// with no change halves every step. The first step of a weight is a tenth
// of its size (at least 0.02). A divisor stays above zero and every weight
// within WEIGHT_BOUND.
[[nodiscard]] DescentResult descend(ErrorMeter& meter, const std::vector<Leaf>& leaves, const EvalWeights& start,
                                    double k, const DescentOptions& options);

}  // namespace orv
