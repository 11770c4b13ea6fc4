// orv-perft [--divide] DEPTH [FEN]: counts the leaves of the legal-move tree.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "board/chessboard.h"
#include "board/perft.h"
#include "util/paths.h"

namespace {
int usage() {
  std::cerr << "usage: orv-perft [--divide] DEPTH [FEN]" << std::endl;
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  bool divide = false;
  if (i < argc && std::string(argv[i]) == "--divide") {
    divide = true;
    ++i;
  }
  if (i >= argc) return usage();
  char* end = nullptr;
  const long depth = std::strtol(argv[i], &end, 10);
  if (*argv[i] == '\0' || *end != '\0' || depth < 1 || depth > 20) return usage();
  ++i;
  std::string fen;
  for (; i < argc; ++i) fen += (fen.empty() ? "" : " ") + std::string(argv[i]);

  orv::Chessboard board;
  // Counting with moves missing gives wrong numbers: refuse.
  if (!board.movetable.allTablesRead()) {
    std::cerr << "orv-perft: cannot read the move tables in "
              << orv::absoluteDirectory(board.movetable.directory())
              << "; write them there with orv-tables or run from the directory that holds them" << std::endl;
    return 1;
  }
  if (!fen.empty()) {
    std::string error;
    if (!board.setPosition(fen, &error)) {
      std::cerr << error << std::endl;
      return 2;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  uint64_t nodes = 0;
  if (divide) {
    const std::vector<orv::Move*> moves = board.legalMoves();
    for (orv::Move* m : moves) {
      board.doMove(m);
      const uint64_t n = orv::perft(board, static_cast<int>(depth) - 1);
      board.undoMove();
      std::cout << orv::coordinateText(*m) << ": " << n << "\n";
      nodes += n;
    }
  } else {
    nodes = orv::perft(board, static_cast<int>(depth));
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  const uint64_t nps = ms > 0 ? nodes * 1000 / static_cast<uint64_t>(ms) : nodes * 1000;
  std::cout << "Time: " << ms << " ms, " << nps << " nodes/second\n";
  std::cout << "Nodes searched: " << nodes << std::endl;
  return 0;
}
