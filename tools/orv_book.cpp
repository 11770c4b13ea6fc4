// orv-book: converts an opening book in the public Polyglot format into
// Orv's own book file.
//
//   orv-book POLYGLOT_FILE OUT_FILE [TABLE_DIR]
//
// The move tables are read from TABLE_DIR (default: the working directory),
// as the engine reads them. Exit status 0 on success, 1 on any failure.
#include <chrono>
#include <string>

#include "board/chessboard.h"
#include "book/book.h"
#include "book/book_file.h"
#include "book/polyglot.h"
#include "book/polyglot_convert.h"
#include "util/output.h"
#include "util/paths.h"

namespace {

int fail(const std::string& text) {
  orv::printError("orv-book: " + text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv;
  if (argc < 3 || argc > 4)
    return fail("usage: orv-book POLYGLOT_FILE OUT_FILE [TABLE_DIR]");
  const std::string input = argv[1];
  const std::string output = argv[2];
  const std::string tableDir = argc == 4 ? argv[3] : ".";
  const auto started = std::chrono::steady_clock::now();

  // The board walks the book's lines: it needs every move of every piece.
  Chessboard cb(tableDir);
  if (!cb.movetable.allTablesRead())
    return fail("cannot read the move tables in " + absoluteDirectory(cb.movetable.directory()) +
                "; write them there with orv-tables first");

  polyglot::PolyglotBook source;
  std::string error;
  if (!source.load(input, error)) return fail(error);
  printLine("orv-book: " + input + ": " + std::to_string(source.size()) + " Polyglot records");

  polyglot::ConvertStats stats;
  const auto report = [](const polyglot::ConvertStats& s) {
    printLine("orv-book: positions done " + std::to_string(s.positionsWalked) + ", stored " +
              std::to_string(s.positionsStored) + ", moves stored " + std::to_string(s.movesStored));
  };
  const std::vector<bookfile::Position> positions =
      polyglot::convert(source, cb, stats, Book::LAST_MOVENR, report, 10000);
  if (positions.empty()) return fail(input + ": the start position has no book moves");

  const std::vector<uint8_t> bytes = bookfile::encode(positions);
  if (!bookfile::writeFile(output, bytes, error)) return fail(error);

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started).count();
  report(stats);
  printLine("orv-book: wrote " + output + ": " + std::to_string(stats.positionsStored) + " positions, " +
            std::to_string(stats.movesStored) + " moves, " + std::to_string(bytes.size()) + " bytes in " +
            std::to_string(ms) + " ms; " + std::to_string(stats.positionsWalked) +
            " positions walked, " + std::to_string(stats.positionsInBook) + " of them in the book, " +
            std::to_string(stats.positionsMerged) + " sharing a key already stored, " +
            std::to_string(stats.movesSkipped) + " moves skipped as illegal, " +
            std::to_string(stats.movesRepeated) + " repeated");
  return 0;
}
