// orv-bench: the engine's speed and behaviour signature, and an EPD runner.
//
//   orv-bench [--threads N] [DEPTH]                    fixed positions to DEPTH
//   orv-bench --epd FILE [--depth D | --movetime MS]   test suite, prints Solved: K/N
//
// The move tables are found as the engine finds them (or --data DIR).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>

#include "board/chessboard.h"
#include "bench/bench.h"
#include "bench/epd.h"
#include "search/orv.h"
#include "search/settings.h"
#include "search/timer.h"
#include "util/output.h"
#include "frontend/data_dir.h"
#include "util/numbers.h"
#include "util/progress.h"
#include "util/usage.h"

namespace {

// Measures the engine in one of two ways: by searching a fixed list of positions and summing the
// nodes, or by running an EPD suite and counting solved positions. main parses the command line
// into the shared dataDir, threads and searchKind and its own depth, file and move time, then
// hands over to runSignature or runEpd. Both follow the same order: locate the data, build the
// board, stop if move tables are missing, build the engine from benchSettings, set the threads,
// search. The shared values must be final before either starts, because the data lookup and engine
// settings read them.
constexpr int DEFAULT_DEPTH = 6;
// The strong search goes deeper for the same work: its signature is at 10.
constexpr int STRONG_DEFAULT_DEPTH = 10;

constexpr const char* USAGE =
    "usage: orv-bench [--data DIR] [--threads N] [DEPTH]\n"
    "       orv-bench [--data DIR] [--threads N] --epd FILE [--depth D | --movetime MS]\n"
    "Searches the fixed bench positions to DEPTH (default 6, with --search\n"
    "strong 10) and ends with\n"
    "\"Nodes searched: N\", Orv's behaviour signature; or runs an EPD test\n"
    "suite (bm/am in SAN) and ends with \"Solved: K/N\".\n"
    "  --data DIR   read the move tables from DIR (default: the working\n"
    "               directory, then $ORV_DATA, then the program's own data)\n"
    "  --threads N  search with N threads (default 1; the signature is\n"
    "               for one thread, more threads give other counts)\n"
    "  --search NAME  classic (default) or strong: the search to measure;\n"
    "               each has its own signature\n"
    "  -h, --help   print this text";

int usageError(const std::string& what) { return orv::usageError("orv-bench", what, USAGE); }

std::string dataDir;  // --data
int threads = 1;      // --threads
orv::SearchKind searchKind = orv::SearchKind::Classic;  // --search

// A whole number from 1 to 10^9.
bool parseInt(const char* text, int& out) {
  int64_t v = 0;
  // The range is checked while the value is still 64 bits wide, so the cast below cannot lose
  // anything. On refusal out keeps its old value: "0" and "1000000001" both return false and
  // change nothing.
  if (orv::readInteger(text, v, orv::Overflow::Refuse) != orv::NumberRead::Ok || v < 1 || v > 1000000000) return false;
  out = static_cast<int>(v);
  return true;
}

// A search with moves missing from the tables measures nothing: refuse.
bool tablesRead(const orv::Chessboard& board, const orv::DataFiles& data) {
  if (board.movetable.allTablesRead()) return true;
  orv::printError("orv-bench: cannot read the move tables in " + data.tablePlacesText() +
                  "; write them with orv-tables and name their directory with --data DIR or ORV_DATA");
  return false;
}

// With the book off, a position has to be searched rather than answered from stored moves, which
// would spoil the node counts. searchKind is copied here, so a later change to it does not reach
// an engine already built.
orv::Settings benchSettings() {
  orv::Settings s;
  s.useBook = false;
  s.postThinking = false;
  s.searchKind = searchKind;
  return s;
}

int runSignature(int depth) {
  const orv::DataFiles data = orv::locateData(orv::dataPlaces(dataDir));
  orv::Chessboard board(data.tableDir);
  if (!tablesRead(board, data)) return 1;
  orv::Orv engine(benchSettings());
  engine.setPost(false);
  // Threads are set after the board exists, since the call takes it, and before the first search.
  // A refusal ends the run instead of measuring with fewer threads than were asked for.
  if (!engine.setThreads(threads, board)) {
    orv::printError("orv-bench: no memory for " + std::to_string(threads) + " threads");
    return 1;
  }
  orv::Progress progress;
  const size_t count = orv::benchPositions().size();
  progress.show("positions done 0/" + std::to_string(count));
  // The callback runs once per reported position. It clears the progress text before printing so
  // the two do not mix on a terminal, then shows it again with the new count. When setup failed,
  // the move field holds the text shown as the bad FEN.
  const orv::BenchTotals totals = orv::runBench(engine, board, depth, [&](const orv::BenchLine& l) {
    progress.clear();
    if (l.setupFailed)
      orv::printLine("Position " + std::to_string(l.index) + ": bad FEN (" + l.move + ")");
    else
      orv::printLine("Position " + std::to_string(l.index) + ": nodes " + std::to_string(l.nodes) + " time " +
                     std::to_string(l.milliseconds) + " ms best " + l.move);
    progress.show("positions done " + std::to_string(l.index) + "/" + std::to_string(count));
  });
  progress.clear();
  // A run shorter than a millisecond would divide by zero below, so the divisor is at least 1,
  // while the printed total time stays as measured. Multiplying before dividing keeps the
  // precision: 1500 nodes in 2000 ms give 750 per second, where dividing first would give 0.
  const int64_t ms = totals.milliseconds > 0 ? totals.milliseconds : 1;
  orv::printLine("Total time (ms): " + std::to_string(totals.milliseconds));
  orv::printLine("Nodes searched: " + std::to_string(totals.nodes));
  orv::printLine("Nodes/second: " + std::to_string(totals.nodes * 1000 / ms));
  return 0;
}

int runEpd(const std::string& file, int depth, int movetime) {
  std::error_code ec;
  // Opening a directory as a stream can succeed on some systems and fail only on reading, so it is
  // caught here with its own message. The error_code form does not throw: a missing file yields
  // false and is reported by the open below.
  if (std::filesystem::is_directory(file, ec)) {
    orv::printError("orv-bench: " + file + " is a directory, not an EPD file");
    return 1;
  }
  std::ifstream in(file);
  if (!in) {
    orv::printError("orv-bench: cannot open the EPD file " + file);
    return 1;
  }
  const orv::DataFiles data = orv::locateData(orv::dataPlaces(dataDir));
  orv::Chessboard board(data.tableDir);
  if (!tablesRead(board, data)) return 1;
  orv::Orv engine(benchSettings());
  engine.setPost(false);
  if (!engine.setThreads(threads, board)) {
    orv::printError("orv-bench: no memory for " + std::to_string(threads) + " threads");
    return 1;
  }
  // lineNo counts every line read, so messages match the file's own numbering, while total counts
  // just the positions searched. A file of 10 lines with 3 skipped ends as K/7.
  int solved = 0, total = 0, lineNo = 0;
  orv::Progress progress;
  std::string text;
  while (std::getline(in, text)) {
    ++lineNo;
    progress.show("positions done " + std::to_string(total) + ", solved " + std::to_string(solved) +
                  ", searching line " + std::to_string(lineNo));
    orv::EpdRecord rec;
    std::string error;
    if (!orv::parseEpdLine(text, rec, error)) {
      progress.clear();
      // A refused line without an error text is passed over silently; only one with a reason is
      // reported.
      if (!error.empty()) orv::printLine("Line " + std::to_string(lineNo) + ": skipped (" + error + ")");
      continue;
    }
    const orv::EpdOutcome outcome = orv::searchEpd(engine, board, rec, depth, movetime);
    progress.clear();
    if (!outcome.error.empty()) {
      orv::printLine("Line " + std::to_string(lineNo) + ": skipped (" + outcome.error + ")");
      continue;
    }
    ++total;
    if (outcome.solved) ++solved;
    orv::printLine((rec.id.empty() ? "Line " + std::to_string(lineNo) : rec.id) + ": " + outcome.found + " " +
                   (outcome.solved ? "ok" : "FAIL") + " (" + outcome.expected + ")");
  }
  progress.clear();
  // The loop ends both at the end of the file and on a read error. Without this check a suite cut
  // off halfway would print a score as if it were complete.
  if (in.bad()) {
    orv::printError("orv-bench: cannot read the EPD file " + file);
    return 1;
  }
  // A suite with nothing to search tests nothing: say so rather than pass.
  if (total == 0) {
    orv::printError("orv-bench: the EPD file " + file + " holds no position to search");
    return 1;
  }
  // Failed positions show in the score only: the exit status is 0 even when solved is less than
  // total.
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
    const bool hasValue = i + 1 < argc;
    if (arg == "-h" || arg == "--help") {
      return orv::printUsage(USAGE);
    } else if (arg == "--epd" || arg == "--depth" || arg == "--movetime" || arg == "--data" || arg == "--threads" ||
               arg == "--search") {
      if (!hasValue) return usageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--epd") {
        epd = value;
      } else if (arg == "--data") {
        dataDir = value;
      } else if (arg == "--search") {
        if (!orv::searchKindNamed(value, searchKind))
          return usageError("the search must be classic or strong, not '" + value + "'");
      } else if (arg == "--threads") {
        // The order matters: threads is compared with the maximum only after parseInt has stored a
        // new value.
        if (!parseInt(value.c_str(), threads) || threads > orv::Orv::MAX_THREADS)
          return usageError("the thread count must be a whole number from 1 to " +
                            std::to_string(orv::Orv::MAX_THREADS) + ", not '" + value + "'");
      } else if (arg == "--depth") {
        if (!parseInt(value.c_str(), depth)) return usageError("the depth must be a positive whole number, not '" + value + "'");
        depthGiven = true;
      } else if (!parseInt(value.c_str(), movetime)) {
        // This is the --movetime branch, the one option left once the others are ruled out.
        return usageError("the move time must be a positive number of milliseconds, not '" + value + "'");
      }
    } else if (parseInt(argv[i], depth)) {
      depthGiven = true;
    } else {
      return usageError("unknown argument '" + arg + "'");
    }
  }
  // This waits until the loop is over because --search may come after the depth. "--search strong"
  // alone gives 10, while "8 --search strong" stays at 8.
  if (!depthGiven && searchKind == orv::SearchKind::Strong) depth = STRONG_DEFAULT_DEPTH;
  // With a move time and no depth, the depth is raised to the engine's maximum so that the default
  // of 6 does not end searches before their time. "--movetime 500" passes MAX_DEPTH and 500;
  // adding "--depth 8" passes 8 and 500.
  if (!epd.empty()) return runEpd(epd, movetime > 0 && !depthGiven ? orv::Orv::MAX_DEPTH : depth, movetime);
  return runSignature(depth);
}
