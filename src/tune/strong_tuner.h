#pragma once
// Fitting the strong evaluation's weights to game results from its trace.
//
// Each quiet position (a Leaf) is traced once: the strong evaluation is
// linear in its weights, so a position is its term counts, its phase and
// its endgame scale, and its evaluation under any weights is
//   E = sum_i count_i x (mg_i x phase / 24 + eg_i x scale / 64 x (24 - phase) / 24)
// in centipawns from White's view (the integer rounding of the engine left
// out; the scale is the one the start weights give). The error is the mean
// of (result - sigmoid(K x E / 100))^2; K is fitted first on the start
// weights and then held; the weights move by Adam over mini-batches of the
// fitted positions, in a fixed order per epoch, and the held-out positions
// are only measured. A checkpoint after every epoch (weights, Adam's
// moments, the epoch) lets a run stop and go on where it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eval/strong_weights.h"
#include "tune/tune_data.h"

namespace orv {

class Chessboard;

// The traces of a set of positions, stored flat.
struct StrongTraceSet {
  std::vector<uint32_t> begin;  // [position]: its first entry in term/count; one more at the end
  std::vector<uint16_t> term;
  std::vector<int16_t> count;
  std::vector<double> mgShare;  // [position]: phase / 24
  std::vector<double> egShare;  // [position]: scale / 64 x (24 - phase) / 24
  std::vector<double> result;   // [position]: White's score of the game
  [[nodiscard]] std::size_t size() const { return result.size(); }
};

// Traces every leaf (the board is working storage); a leaf the board
// refuses is left out.
[[nodiscard]] StrongTraceSet traceLeaves(const std::vector<Leaf>& leaves, Chessboard& board,
                                         const StrongWeights& start);

// The weights as the fit moves them: mg of term i at 2i, eg at 2i + 1.
using StrongParams = std::vector<double>;
[[nodiscard]] StrongParams paramsOf(const StrongWeights& w);
// Rounded to whole centipawns and kept within STRONG_WEIGHT_BOUND.
[[nodiscard]] StrongWeights weightsOf(const StrongParams& p);

// E of position n under p (centipawns, White's view).
[[nodiscard]] double tracedEval(const StrongTraceSet& set, std::size_t n, const StrongParams& p);
// The mean squared error over the set (0 for an empty set).
[[nodiscard]] double tracedError(const StrongTraceSet& set, const StrongParams& p, double k);
// The error's gradient over positions order[from..to), added into grad
// (scaled as the mean over those positions).
void addGradient(const StrongTraceSet& set, const StrongParams& p, double k, const std::vector<uint32_t>& order,
                 std::size_t from, std::size_t to, std::vector<double>& grad);
// The K minimising the error under p (golden section over log K in [0.01, 10]).
[[nodiscard]] double fitTracedK(const StrongTraceSet& set, const StrongParams& p);

struct AdamState {
  StrongParams params;
  std::vector<double> m, v;  // first and second moments, per parameter
  int64_t steps = 0;
  int epoch = 0;             // epochs done
  double k = 0.0;
};

struct AdamOptions {
  int epochs = 10;           // run until this many epochs are done
  std::size_t batch = 16384;
  double rate = 0.5;         // centipawns per step, roughly
  double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
  // After each epoch: its number and the errors on the fitted and the held-out set.
  std::function<void(const AdamState&, double fitted, double held)> afterEpoch;
};

// Runs epochs from state.epoch up to options.epochs on `fit`, measuring
// `held`. The same sets and options give the same weights, whether run at
// once or stopped and resumed from a checkpoint of the state.
void adamFit(const StrongTraceSet& fit, const StrongTraceSet& held, AdamState& state, const AdamOptions& options);

// The checkpoint as text, and back (false with a reason on any fault).
[[nodiscard]] std::string checkpointText(const AdamState& s);
bool parseCheckpoint(const std::string& text, AdamState& out, std::string& error);

}  // namespace orv
