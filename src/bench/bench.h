#pragma once
// The bench: a fixed list of positions searched one after another by one
// engine through the same entry point a game move uses (set + run), each to
// a fixed depth, with no clock, no book and no thinking output. The total
// node count is the engine's behaviour signature.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


namespace orv {

class Orv;
class Chessboard;
struct Move;

[[nodiscard]] const std::vector<std::string>& benchPositions();

struct BenchLine {
  int index = 0;           // 1-based
  std::string fen;
  int64_t nodes = 0;       // nodes + qnodes
  int64_t milliseconds = 0;
  std::string move;        // coordinate notation, "none" without a move
  bool setupFailed = false;
};

struct BenchTotals {
  int64_t nodes = 0;
  int64_t milliseconds = 0;
};

// Searches every bench position to `depth` with `engine` on `board`;
// onLine (if set) sees each position's result.
BenchTotals runBench(Orv& engine, Chessboard& board, int depth,
                     const std::function<void(const BenchLine&)>& onLine = {});

// The depth of the strong search's signature (orv bench, orv-bench --search strong).
inline constexpr int STRONG_BENCH_DEPTH = 10;

// The engine's own bench, as testing frameworks run it ("orv bench", the
// UCI command "bench"): the strong search's signature run by a fresh engine
// with the built-in settings (one thread, the default table, no book, the
// original weights), so no setting or earlier search changes the count.
// Each line goes to `print`: one per position, the time, "Nodes searched:
// N", "Nodes/second: N", and last "N nodes M nps", the form such frameworks
// read (the speed over the whole run). `depth` 0 means STRONG_BENCH_DEPTH.
// `board` is set up position by position and left on the last one.
// Returns the node total.
int64_t reportBench(Chessboard& board, int depth, const std::function<void(const std::string&)>& print);

}  // namespace orv
