// orv-bench: the engine's speed and behaviour signature, and an EPD runner.
//
//   orv-bench [DEPTH]                                  fixed positions to DEPTH
//   orv-bench --epd FILE [--depth D | --movetime MS]   test suite, prints Solved: K/N
//
// Run from a directory holding the move-table files (build/run).
#include <cstdlib>
#include <fstream>
#include <string>

#include "board/chessboard.h"
#include "bench/bench.h"
#include "bench/epd.h"
#include "search/orv.h"
#include "search/settings.h"
#include "search/timer.h"
#include "util/output.h"
#include "util/paths.h"

namespace {

constexpr int DEFAULT_DEPTH = 6;

bool parseInt(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 1000000000) return false;
  out = static_cast<int>(v);
  return true;
}

// A search with moves missing from the tables measures nothing: refuse.
bool tablesRead(const orv::Chessboard& board) {
  if (board.movetable.allTablesRead()) return true;
  orv::printError("orv-bench: cannot read the move tables in " +
                  orv::absoluteDirectory(board.movetable.directory()) +
                  "; run it from the directory that holds them (build/run)");
  return false;
}

orv::Settings benchSettings() {
  orv::Settings s;
  s.useBook = false;
  s.postThinking = false;
  return s;
}

int runSignature(int depth) {
  orv::Chessboard board;
  if (!tablesRead(board)) return 1;
  orv::Orv engine(benchSettings());
  engine.setPost(false);
  const orv::BenchTotals totals = orv::runBench(engine, board, depth, [](const orv::BenchLine& l) {
    if (l.setupFailed) {
      orv::printLine("Position " + std::to_string(l.index) + ": bad FEN (" + l.move + ")");
      return;
    }
    orv::printLine("Position " + std::to_string(l.index) + ": nodes " + std::to_string(l.nodes) + " time " +
                   std::to_string(l.milliseconds) + " ms best " + l.move);
  });
  const int64_t ms = totals.milliseconds > 0 ? totals.milliseconds : 1;
  orv::printLine("Total time (ms): " + std::to_string(totals.milliseconds));
  orv::printLine("Nodes searched: " + std::to_string(totals.nodes));
  orv::printLine("Nodes/second: " + std::to_string(totals.nodes * 1000 / ms));
  return 0;
}

int runEpd(const std::string& file, int depth, int movetime) {
  std::ifstream in(file);
  if (!in) {
    orv::printError("cannot open EPD file " + file);
    return 1;
  }
  orv::Chessboard board;
  if (!tablesRead(board)) return 1;
  orv::Orv engine(benchSettings());
  engine.setPost(false);
  int solved = 0, total = 0, lineNo = 0;
  std::string text;
  while (std::getline(in, text)) {
    ++lineNo;
    orv::EpdRecord rec;
    std::string error;
    if (!orv::parseEpdLine(text, rec, error)) {
      if (!error.empty()) orv::printLine("Line " + std::to_string(lineNo) + ": skipped (" + error + ")");
      continue;
    }
    const orv::EpdOutcome outcome = orv::searchEpd(engine, board, rec, depth, movetime);
    if (!outcome.error.empty()) {
      orv::printLine("Line " + std::to_string(lineNo) + ": skipped (" + outcome.error + ")");
      continue;
    }
    ++total;
    if (outcome.solved) ++solved;
    orv::printLine((rec.id.empty() ? "Line " + std::to_string(lineNo) : rec.id) + ": " + outcome.found + " " +
                   (outcome.solved ? "ok" : "FAIL") + " (" + outcome.expected + ")");
  }
  orv::printLine("Solved: " + std::to_string(solved) + "/" + std::to_string(total));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int depth = DEFAULT_DEPTH;
  std::string epd;
  int movetime = 0;
  bool depthGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--epd" && i + 1 < argc) {
      epd = argv[++i];
    } else if (arg == "--depth" && i + 1 < argc) {
      if (!parseInt(argv[++i], depth)) return orv::printError("bad depth"), 2;
      depthGiven = true;
    } else if (arg == "--movetime" && i + 1 < argc) {
      if (!parseInt(argv[++i], movetime)) return orv::printError("bad movetime"), 2;
    } else if (parseInt(argv[i], depth)) {
      depthGiven = true;
    } else {
      orv::printError("usage: orv-bench [DEPTH] | --epd FILE [--depth D | --movetime MS]");
      return 2;
    }
  }
  if (!epd.empty()) return runEpd(epd, movetime > 0 && !depthGiven ? orv::Orv::MAX_DEPTH : depth, movetime);
  return runSignature(depth);
}
