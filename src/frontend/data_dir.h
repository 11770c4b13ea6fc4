#pragma once
// Where Orv finds its data: the ten move-table files, the settings file and
// the opening book.
//
// The working directory comes first, as a GUI sets it. When it holds none of
// the move-table files, Orv looks in the directory named by the environment
// variable ORV_DATA, then in the data directory that belongs to the program
// itself, found from the executable's own location so that a moved build
// tree or install prefix still works:
//   <dir of the executable>/run               a built binary (build/orv)
//   <dir of the executable>/../share/orv       an installed one (bin/orv)
//   <dir of the executable>/../share/games/orv an installed one (games/orv)
// `--data DIR` replaces the whole list with DIR.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval/strong_weights.h"
#include "eval/weights.h"
#include "search/settings.h"

namespace orv {

// One directory on the list, and why it is there.
struct DataPlace {
  std::string dir;     // absolute and tidied
  std::string reason;  // "working directory", "ORV_DATA", "--data"; empty beside the program
};

// The list, in order, without repeats. `dataOption` is the --data argument
// (empty when not given), `orvData` the value of ORV_DATA (null or empty
// when unset), `executable` the program's own path (empty when unknown).
[[nodiscard]] std::vector<DataPlace> dataPlaces(const std::string& dataOption, const char* orvData,
                                                const std::string& executable);
// The same for this process: ORV_DATA from the environment, the executable
// from /proc/self/exe.
[[nodiscard]] std::vector<DataPlace> dataPlaces(const std::string& dataOption);

// True when `dir` holds at least one of the ten move-table files: such a
// directory is the one meant, and a damaged or partial set there is
// reported rather than passed over.
[[nodiscard]] bool holdsMoveTables(const std::string& dir);

// "DIR" for one place; "DIR1 (working directory), DIR2 (ORV_DATA), DIR3" for several.
[[nodiscard]] std::string describePlaces(const std::vector<DataPlace>& places);

// The outcome of the search, taken before anything is read.
struct DataFiles {
  std::vector<DataPlace> places;  // every place looked in, in order
  bool tablesFound = false;       // some place holds move-table files
  std::string tableDir;           // that place; the first place when none does
  std::string settingsFile;       // see locateData

  // Where the messages say the tables were sought: the one directory
  // chosen, or every place when none held them.
  [[nodiscard]] std::string tablePlacesText() const;
  // A data file named relative to the working directory (the book): the
  // name itself when it is absolute or anything (a file, a directory)
  // stands under it in the working directory, else the same name in the
  // first place that holds it as a file, else the name unchanged.
  [[nodiscard]] std::string findFile(const std::string& name) const;
};

// Runs the search. The settings file is "./settings.ini" when it exists;
// otherwise, when the tables were found in another place, that place's
// settings.ini if it has one; otherwise "./settings.ini" again, whose
// absence the settings reader reports as ever.
[[nodiscard]] DataFiles locateData(const std::vector<DataPlace>& places);

// The book file the engine reads: the name from the settings, found as
// findFile finds it. When the book is on and no place holds the file, says
// on standard error where it was sought and keeps the name, so that the
// book loader reports it as ever.
[[nodiscard]] std::string bookFileFor(const Settings& conf, const DataFiles& data);

// The tuned weights (weights-tuned.txt beside the move tables, in
// data.tableDir), or none. A missing file is passed over in silence unless
// weights=tuned asks for it; one that stands there but cannot be read (or
// is no regular file) is passed over, and a damaged one refused, each with
// one line on standard error unless weights=original leaves it unused.
// Either way the engine then plays the original weights. `builtIn`, when
// not empty, is a weight file's text that a build carrying its own data
// plays when no file is there.
// The strong evaluation's weights from strong-weights.txt beside the move
// tables; the compiled-in defaults (the same numbers) when it is missing, or
// when it is unreadable or damaged (said in an error line).
[[nodiscard]] StrongWeights strongWeightsFor(const DataFiles& data);
[[nodiscard]] std::optional<EvalWeights> tunedWeightsFor(const Settings& conf, const DataFiles& data,
                                                         std::string_view builtIn = {});

}  // namespace orv
