// orv-tune: fits the evaluation weights to game results (docs/tuning.md).
//
//   orv-tune [--data DIR] [--threads N] [--held-every K] [--held FILE]
//            [--rounds N] [--passes N] [--start FILE] --out FILE DATAFILE...
//   orv-tune --strong [--epochs N] [--batch N] [--rate X] [--checkpoint FILE]
//            [--data DIR] [--held-every K] [--held FILE] [--start FILE]
//            --out FILE DATAFILE...
//
// Reads the positions, resolves each to its quiet leaf once, fits K, then
// descends weight by weight, in rounds, and writes the weight file. The report goes to
// standard output; timings and progress go to standard error.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "eval/strong_weights.h"
#include "eval/weight_file.h"
#include "frontend/data_dir.h"
#include "tune/strong_tuner.h"
#include "tune/tune_data.h"
#include "tune/tuner.h"
#include "util/numbers.h"
#include "util/output.h"
#include "util/usage.h"

namespace {

constexpr const char* USAGE =
    "usage: orv-tune [--data DIR] [--threads N] [--held-every K] [--held FILE]\n"
    "                [--rounds N] [--passes N] [--start FILE] --out FILE DATAFILE...\n"
    "Fits the evaluation weights to the results of the positions in the data\n"
    "files (lines \"FEN | 1-0, 0-1 or 1/2-1/2 | score in centipawns\") and\n"
    "writes them as a weight file.\n"
    "  --data DIR       read the move tables from DIR (default: the working\n"
    "                   directory, then $ORV_DATA, then the program's own data)\n"
    "  --threads N      threads for the error sums (default 2)\n"
    "  --held-every K   every K-th position is held out of the fit and\n"
    "                   only measured (default 10, or 0 with --held; 0 holds\n"
    "                   none out)\n"
    "  --held FILE      a data file whose positions are only measured, never\n"
    "                   fitted (may be given again; games kept apart from the\n"
    "                   fitted ones make an honest held-out set)\n"
    "  --rounds N       rounds (each linearises the evaluation anew), at most\n"
    "                   (default 12)\n"
    "  --passes N       passes over the weights in a round, at most (default 40)\n"
    "  --start FILE     start from this weight file (default: the original weights)\n"
    "  --out FILE       the weight file to write\n"
    "  --strong         fit the strong evaluation's weights (strong-weights.txt)\n"
    "                   instead, from each position's trace, by Adam over\n"
    "                   mini-batches; --start then names a strong weight file\n"
    "  --epochs N       (with --strong) epochs to run in all (default 10)\n"
    "  --batch N        (with --strong) positions per step (default 16384)\n"
    "  --rate X         (with --strong) Adam's step size in centipawns (default 0.5)\n"
    "  --checkpoint F   (with --strong) the state after every epoch goes to F;\n"
    "                   a run finding F goes on from it\n"
    "  -h, --help       print this text";

int usageError(const std::string& what) { return orv::usageError("orv-tune", what, USAGE); }

bool parseCount(const std::string& text, int64_t low, int64_t high, int& out) {
  int64_t v = 0;
  if (orv::readInteger(text, v, orv::Overflow::Refuse) != orv::NumberRead::Ok || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

std::string fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

int fail(const std::string& what) {
  orv::printError("orv-tune: " + what);
  return 1;
}

// The strong evaluation's fit: trace, K, Adam epochs with a checkpoint after each, the weight file.
int fitStrong(orv::Chessboard& board, const std::vector<orv::Leaf>& train, const std::vector<orv::Leaf>& held,
              const orv::StrongWeights& start, const std::string& checkpoint, const std::string& out, int epochs,
              int batch, double rate) {
  const orv::StrongTraceSet fit = orv::traceLeaves(train, board, start);
  const orv::StrongTraceSet measured = orv::traceLeaves(held, board, start);
  orv::AdamState state;
  bool resumed = false;
  if (!checkpoint.empty()) {
    std::ifstream in(checkpoint, std::ios::binary);
    if (in.is_open()) {
      std::ostringstream text;
      text << in.rdbuf();
      std::string error;
      if (!orv::parseCheckpoint(text.str(), state, error)) return fail("checkpoint " + checkpoint + " refused: " + error);
      resumed = true;
      orv::printLine("going on from " + checkpoint + " after epoch " + std::to_string(state.epoch));
    }
  }
  const orv::StrongParams startParams = orv::paramsOf(start);
  if (!resumed) {
    state.params = startParams;
    state.k = orv::fitTracedK(fit, state.params);
  }
  orv::printLine("K: " + fixed(state.k, 6));
  const double fitBefore = orv::tracedError(fit, startParams, state.k);
  const double heldBefore = orv::tracedError(measured, startParams, state.k);
  orv::printLine("error at the start weights: " + fixed(fitBefore, 8) + " fitted, " + fixed(heldBefore, 8) +
                 " held out");
  orv::AdamOptions options;
  options.epochs = epochs;
  options.batch = static_cast<std::size_t>(batch);
  options.rate = rate;
  std::string saveError;
  options.afterEpoch = [&](const orv::AdamState& s, double fitted, double heldOut) {
    orv::printLine("epoch " + std::to_string(s.epoch) + ": error " + fixed(fitted, 8) + " fitted, " +
                   fixed(heldOut, 8) + " held out");
    if (checkpoint.empty()) return;
    std::ofstream o(checkpoint, std::ios::binary | std::ios::trunc);
    o << orv::checkpointText(s);
    if (!o) saveError = "cannot write the checkpoint " + checkpoint;
  };
  orv::adamFit(fit, measured, state, options);
  if (!saveError.empty()) return fail(saveError);
  const orv::StrongWeights result = orv::weightsOf(state.params);
  const std::string remark = "Tuned by orv-tune --strong on " + std::to_string(fit.size()) + " positions (" +
                             std::to_string(measured.size()) + " held out), K " + fixed(state.k, 6) + ", " +
                             std::to_string(state.epoch) + " epochs\nerror " + fixed(fitBefore, 8) + " -> " +
                             fixed(orv::tracedError(fit, state.params, state.k), 8) + " fitted, " +
                             fixed(heldBefore, 8) + " -> " +
                             fixed(orv::tracedError(measured, state.params, state.k), 8) + " held out";
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << orv::strongWeightsText(result, remark);
  if (!o) return fail("cannot write " + out);
  orv::printLine("wrote " + out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir, out, start, checkpoint;
  int threads = 2, heldEvery = -1, rounds = 12, passes = 40, epochs = 10, batch = 16384;
  double rate = 0.5;
  bool strong = false;
  std::vector<std::string> files, heldFiles;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return orv::printUsage(USAGE);
    if (arg == "--strong") {
      strong = true;
      continue;
    }
    if (arg == "--epochs" || arg == "--batch" || arg == "--rate" || arg == "--checkpoint") {
      if (i + 1 >= argc) return usageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--checkpoint") {
        checkpoint = value;
      } else if (arg == "--epochs") {
        if (!parseCount(value, 1, 100000, epochs))
          return usageError("the epochs must be a whole number from 1 to 100000, not '" + value + "'");
      } else if (arg == "--batch") {
        if (!parseCount(value, 1, 100000000, batch))
          return usageError("the batch must be a whole number from 1 to 100000000, not '" + value + "'");
      } else {
        char* end = nullptr;
        rate = std::strtod(value.c_str(), &end);
        if (value.empty() || end != value.c_str() + value.size() || !(rate > 0.0) || rate > 1000.0)
          return usageError("the rate must be a number above 0 and at most 1000, not '" + value + "'");
      }
      continue;
    }
    if (arg == "--data" || arg == "--threads" || arg == "--held-every" || arg == "--passes" || arg == "--rounds" ||
        arg == "--held" || arg == "--start" ||
        arg == "--out") {
      if (i + 1 >= argc) return usageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--data") dataDir = value;
      else if (arg == "--start") start = value;
      else if (arg == "--held") heldFiles.push_back(value);
      else if (arg == "--out") out = value;
      else if (arg == "--threads") {
        if (!parseCount(value, 1, 64, threads))
          return usageError("the thread count must be a whole number from 1 to 64, not '" + value + "'");
      } else if (arg == "--held-every") {
        if (!parseCount(value, 0, 1000000, heldEvery) || heldEvery == 1)
          return usageError("--held-every must be 0 or a whole number from 2 on, not '" + value + "'");
      } else if (arg == "--rounds") {
        if (!parseCount(value, 1, 1000, rounds))
          return usageError("the rounds must be a whole number from 1 to 1000, not '" + value + "'");
      } else if (!parseCount(value, 1, 100000, passes)) {
        return usageError("the passes must be a whole number from 1 to 100000, not '" + value + "'");
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown argument '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (out.empty()) return usageError("--out FILE is needed");
  if (files.empty()) return usageError("no data file named");
  if (heldEvery < 0) heldEvery = heldFiles.empty() ? 10 : 0;

  const orv::DataFiles data = orv::locateData(orv::dataPlaces(dataDir));
  orv::Chessboard board(data.tableDir);
  if (!board.movetable.allTablesRead())
    return fail("cannot read the move tables in " + data.tablePlacesText() +
                "; write them with orv-tables and name their directory with --data DIR or ORV_DATA");

  orv::EvalWeights startWeights;
  orv::StrongWeights strongStart = orv::StrongWeights::defaults();
  if (strong && !start.empty()) {
    std::string error;
    if (orv::readStrongWeightFile(start, strongStart, error) != orv::StrongWeightRead::Ok)
      return fail("start weights refused: " + error);
  } else if (!start.empty()) {
    std::string error;
    if (orv::readWeightFile(start, startWeights, error) != orv::WeightFileRead::Ok)
      return fail("start weights refused: " + error);
  }

  // Read and resolve every position once.
  using Clock = std::chrono::steady_clock;
  const auto readStart = Clock::now();
  orv::LeafMaker maker(board, startWeights);
  std::vector<orv::Leaf> all, held;
  orv::DataCounts counts;
  for (const std::string& f : files) {
    std::string error;
    if (!orv::readDataFile(f, maker, all, counts, error)) return fail(error);
  }
  for (const std::string& f : heldFiles) {
    std::string error;
    if (!orv::readDataFile(f, maker, held, counts, error)) return fail(error);
  }
  for (const std::string& b : counts.firstBad) orv::printLine("skipped " + b);
  orv::printLine("lines read: " + std::to_string(counts.lines) + ", positions: " + std::to_string(counts.positions) +
                 ", damaged lines skipped: " + std::to_string(counts.bad) + ", dropped in check: " +
                 std::to_string(counts.inCheck) + ", dropped with a mate score: " + std::to_string(counts.mate) +
                 ", used: " + std::to_string(counts.used));
  orv::printError("read and resolved in " +
                  fixed(std::chrono::duration<double>(Clock::now() - readStart).count(), 2) + " s");

  std::vector<orv::Leaf> train;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (heldEvery > 0 && i % static_cast<std::size_t>(heldEvery) == static_cast<std::size_t>(heldEvery) - 1)
      held.push_back(all[i]);
    else
      train.push_back(all[i]);
  }
  all.clear();
  all.shrink_to_fit();
  if (train.empty()) return fail("no position left to fit");
  orv::printLine("fitted on: " + std::to_string(train.size()) + ", held out: " + std::to_string(held.size()));

  if (strong) return fitStrong(board, train, held, strongStart, checkpoint, out, epochs, batch, rate);

  orv::ErrorMeter meter(board.movetable, threads);
  const double k = orv::fitK(meter, train, startWeights);
  orv::printLine("K: " + fixed(k, 6));
  // At an end of the range the results hardly follow the evaluation at all.
  if (k < 0.0101 || k > 9.9) orv::printLine("K is at an end of its range [0.01, 10]: the results hardly follow the evaluation");
  const auto timed = Clock::now();
  const double trainBefore = meter.error(train, startWeights, k);
  const double seconds = std::chrono::duration<double>(Clock::now() - timed).count();
  orv::printError("one error evaluation: " + fixed(seconds * 1000.0, 1) + " ms for " + std::to_string(train.size()) +
                  " positions (" + fixed(seconds * 1.0e6 / static_cast<double>(train.size()), 3) +
                  " s per million) on " + std::to_string(meter.threads()) + " threads");
  const double heldBefore = meter.error(held, startWeights, k);

  orv::DescentOptions options;
  options.maxRounds = rounds;
  options.maxPasses = passes;
  options.afterRound = [&](int round, double error, bool kept) {
    orv::printLine("round " + std::to_string(round) + ": error " + fixed(error, 8) + (kept ? "" : " (not kept)"));
  };
  const orv::DescentResult result = orv::descend(meter, train, startWeights, k, options);
  const double heldAfter = meter.error(held, result.weights, k);

  orv::printLine("error before: " + fixed(trainBefore, 8) + " fitted, " + fixed(heldBefore, 8) + " held out");
  orv::printLine("error after:  " + fixed(result.error, 8) + " fitted, " + fixed(heldAfter, 8) + " held out");
  for (const orv::WeightField& f : orv::WEIGHT_FIELDS) {
    const float before = startWeights.*f.member, after = result.weights.*f.member;
    orv::printLine(std::string(f.name) + " " + orv::floatText(before) + " -> " + orv::floatText(after) +
                   (before == after ? "" : " *"));
  }
  const std::string remark = "Tuned by orv-tune on " + std::to_string(train.size()) + " positions (" +
                             std::to_string(held.size()) + " held out), K " + fixed(k, 6) + "\nerror " +
                             fixed(trainBefore, 8) + " -> " + fixed(result.error, 8) + " fitted, " +
                             fixed(heldBefore, 8) + " -> " + fixed(heldAfter, 8) + " held out";
  std::string error;
  if (!orv::writeWeightFile(out, result.weights, remark, error)) return fail(error);
  orv::printLine("wrote " + out);
  return 0;
}
