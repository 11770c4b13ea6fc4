// orv-perft [--divide] [--chess960] [--data DIR] DEPTH [FEN]: counts the leaves of the
// legal-move tree.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "board/perft.h"
#include "frontend/data_dir.h"
#include "util/numbers.h"
#include "util/progress.h"
#include "util/usage.h"

namespace {

constexpr const char* USAGE =
    "usage: orv-perft [--divide] [--chess960] [--data DIR] DEPTH [FEN]\n"
    "Counts the leaves of the legal-move tree to DEPTH (1..20) from FEN, or\n"
    "from the start position without one; the last line is \"Nodes searched: N\".\n"
    "  --divide     first one line per root move with its count (e2e4: 8902)\n"
    "  --chess960   Chess960 castling: FEN rights in X-FEN or Shredder-FEN,\n"
    "               castling written as the king taking its rook (e1h1)\n"
    "  --data DIR   read the move tables from DIR (default: the working\n"
    "               directory, then $ORV_DATA, then the program's own data)\n"
    "  -h, --help   print this text";

int usageError(const std::string& what) { return orv::usageError("orv-perft", what, USAGE); }

}  // namespace

int main(int argc, char** argv) {
  bool divide = false;
  bool chess960 = false;
  std::string dataDir;
  int64_t depth = 0;
  std::string fen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (depth > 0) {  // everything after the depth is the FEN
      fen += (fen.empty() ? "" : " ") + arg;
    } else if (arg == "-h" || arg == "--help") {
      return orv::printUsage(USAGE);
    } else if (arg == "--divide") {
      divide = true;
    } else if (arg == "--chess960") {
      chess960 = true;
    } else if (arg == "--data") {
      if (i + 1 >= argc) return usageError("--data needs a directory");
      dataDir = argv[++i];
    } else {
      if (orv::readInteger(arg, depth, orv::Overflow::Refuse) != orv::NumberRead::Ok || depth < 1 || depth > 20)
        return usageError("the depth must be a whole number from 1 to 20, not '" + arg + "'");
    }
  }
  if (depth == 0) return usageError("no depth given");

  const orv::DataFiles data = orv::locateData(orv::dataPlaces(dataDir));
  orv::Chessboard board(data.tableDir);
  // Counting with moves missing gives wrong numbers: refuse.
  if (!board.movetable.allTablesRead()) {
    std::cerr << "orv-perft: cannot read the move tables in " << data.tablePlacesText()
              << "; write them with orv-tables and name their directory with --data DIR or ORV_DATA"
              << std::endl;
    return 1;
  }
  if (chess960) {
    board.chess960 = true;
    board.reset();
  }
  if (!fen.empty()) {
    std::string error;
    if (!board.setPosition(fen, &error)) {
      std::cerr << "orv-perft: " << error << std::endl;
      return orv::USAGE_ERROR;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  uint64_t nodes = 0;
  if (divide) {
    const std::vector<orv::Move*> moves = board.legalMoves();
    orv::Progress progress;
    size_t done = 0;
    for (orv::Move* m : moves) {
      progress.show("root moves done " + std::to_string(done) + "/" + std::to_string(moves.size()) +
                    ", now " + orv::coordinateText(*m));
      board.doMove(m);
      const uint64_t n = orv::perft(board, static_cast<int>(depth) - 1);
      board.undoMove();
      ++done;
      progress.clear();
      std::cout << orv::coordinateText(*m) << ": " << n << std::endl;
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
