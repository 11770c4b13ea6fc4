// orv-book: converts an opening book in the public Polyglot format into
// Orv's own book file.
//
//   orv-book [--data DIR] POLYGLOT_FILE OUT_FILE [TABLE_DIR]
//
// The move tables are read from TABLE_DIR (or --data DIR), else found as the
// engine finds them. Exit status 0 on success, 1 on any failure, 2 for a
// wrong command line.
#include <chrono>
#include <string>

#include "board/chessboard.h"
#include "book/book.h"
#include "book/book_file.h"
#include "book/polyglot.h"
#include "book/polyglot_convert.h"
#include "util/output.h"
#include "frontend/data_dir.h"
#include "util/progress.h"
#include "util/usage.h"

namespace {

// Converts a Polyglot book in one straight run through main: read the arguments, load the move
// tables, load the source book, walk it into a list of positions, encode that list in memory and
// write it out. Each stage needs the result of the one before, and a failure at any of them ends
// the program through fail. The output file is written last, once the whole conversion has
// succeeded.
constexpr const char* USAGE =
    "usage: orv-book [--data DIR] POLYGLOT_FILE OUT_FILE [TABLE_DIR]\n"
    "Converts an opening book in the Polyglot format into Orv's book file,\n"
    "walking the book's own moves from the start position.\n"
    "  --data DIR   read the move tables from DIR (so does TABLE_DIR; default:\n"
    "               the working directory, then $ORV_DATA, then the program's\n"
    "               own data)\n"
    "  -h, --help   print this text";

int fail(const std::string& text) {
  orv::printError("orv-book: " + text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv;
  std::vector<std::string> files;
  std::string dataDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return printUsage(USAGE);
    if (arg == "--data") {
      if (i + 1 >= argc) return usageError("orv-book", "--data needs a directory", USAGE);
      dataDir = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Only words longer than a lone "-" count as options, so "-" itself is taken as a file name
      // and "-x" is refused.
      return usageError("orv-book", "unknown option '" + arg + "'", USAGE);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() < 2 || files.size() > 3)
    return usageError("orv-book", "expected 2 or 3 names, got " + std::to_string(files.size()), USAGE);
  // The third name replaces a --data directory wherever that option stood, because this runs after
  // the loop: "--data a in out b" reads the tables from b.
  if (files.size() == 3) dataDir = files[2];
  const std::string input = files[0];
  const std::string output = files[1];
  // The clock starts before the tables are loaded, so the time printed at the end covers loading,
  // conversion and writing. A steady clock is not disturbed by changes to the system time.
  const auto started = std::chrono::steady_clock::now();

  // The board walks the book's lines: it needs every move of every piece.
  const DataFiles data = locateData(dataPlaces(dataDir));
  Chessboard cb(data.tableDir);
  if (!cb.movetable.allTablesRead())
    return fail("cannot read the move tables in " + data.tablePlacesText() +
                "; write them with orv-tables and name their directory with --data DIR");

  polyglot::PolyglotBook source;
  std::string error;
  if (!source.load(input, error)) return fail(error);
  printLine("orv-book: " + input + ": " + std::to_string(source.size()) + " Polyglot records");

  polyglot::ConvertStats stats;
  Progress progress;
  // The lambda holds progress by reference, so progress has to outlive the convert call that
  // receives it.
  const auto report = [&progress](const polyglot::ConvertStats& s) {
    progress.show("orv-book: positions walked " + std::to_string(s.positionsWalked) + ", stored " +
                  std::to_string(s.positionsStored) + ", moves stored " + std::to_string(s.movesStored));
  };
  // convert walks with cb and fills stats as it goes; the closing summary reads its counts from
  // there.
  const std::vector<bookfile::Position> positions =
      polyglot::convert(source, cb, stats, Book::LAST_MOVENR, report, 10000);
  progress.clear();
  // The walk begins at the start position, so an empty result means nothing was found there.
  // Returning here leaves any existing output file as it was.
  if (positions.empty()) return fail(input + ": the start position has no book moves");

  // The whole file is built in memory first, which also gives the byte count for the summary.
  const std::vector<uint8_t> bytes = bookfile::encode(positions);
  if (!bookfile::writeFile(output, bytes, error)) return fail(error);

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started).count();
  printLine("orv-book: wrote " + output + ": " + std::to_string(stats.positionsStored) + " positions, " +
            std::to_string(stats.movesStored) + " moves, " + std::to_string(bytes.size()) + " bytes in " +
            std::to_string(ms) + " ms; " + std::to_string(stats.positionsWalked) +
            " positions walked, " + std::to_string(stats.positionsInBook) + " of them in the book, " +
            std::to_string(stats.positionsMerged) + " sharing a key already stored, " +
            std::to_string(stats.movesSkipped) + " moves skipped as illegal, " +
            std::to_string(stats.movesRepeated) + " repeated");
  return 0;
}
