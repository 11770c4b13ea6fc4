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

}  // namespace orv
