#include "frontend/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "eval/weight_file.h"
#include "movetables/move_table_file.h"
#include "util/output.h"
#include "util/paths.h"

// The data directory of an installed binary, relative to the directory the
// binary is installed in; the build passes the one its install rules use.
#ifndef ORV_DATA_FROM_BIN
#define ORV_DATA_FROM_BIN "../share/orv"
#endif

namespace orv {

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void addPlace(std::vector<DataPlace>& places, const std::string& dir, const char* reason) {
  const std::string full = absoluteDirectory(dir);
  for (const DataPlace& p : places)
    if (p.dir == full) return;
  places.push_back({full, reason});
}

}  // namespace

std::vector<DataPlace> dataPlaces(const std::string& dataOption, const char* orvData,
                                  const std::string& executable) {
  std::vector<DataPlace> places;
  if (!dataOption.empty()) {
    addPlace(places, dataOption, "--data");
    return places;
  }
  addPlace(places, ".", "working directory");
  if (orvData != nullptr && *orvData != '\0') addPlace(places, orvData, "ORV_DATA");
  if (!executable.empty()) {
    const fs::path bin = fs::path(executable).parent_path();
    for (const char* sub : {"run", ORV_DATA_FROM_BIN, "../share/orv", "../share/games/orv"})
      addPlace(places, (bin / sub).string(), "");
  }
  return places;
}

std::vector<DataPlace> dataPlaces(const std::string& dataOption) {
  std::error_code ec;
  // The real file behind any symbolic links, so that a link to the binary
  // in another directory still leads to the binary's own data.
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  return dataPlaces(dataOption, std::getenv("ORV_DATA"), ec ? std::string() : self.string());
}

bool holdsMoveTables(const std::string& dir) {
  for (const auto& spec : movefile::FILES)
    if (isFile(fs::path(dir) / spec.name)) return true;
  return false;
}

std::string describePlaces(const std::vector<DataPlace>& places) {
  if (places.size() == 1) return places.front().dir;
  std::string text;
  for (const DataPlace& p : places) {
    if (!text.empty()) text += ", ";
    text += p.dir;
    if (!p.reason.empty()) text += " (" + p.reason + ")";
  }
  return text;
}

std::string DataFiles::tablePlacesText() const {
  return tablesFound ? tableDir : describePlaces(places);
}

std::string DataFiles::findFile(const std::string& name) const {
  // Whatever stands under the name in the working directory is the one
  // meant, a file or not: the loader then says what is wrong with it.
  if (name.empty() || fs::path(name).is_absolute() || exists(name)) return name;
  for (const DataPlace& p : places) {
    const fs::path candidate = (fs::path(p.dir) / name).lexically_normal();
    if (isFile(candidate)) return candidate.string();
  }
  return name;
}

DataFiles locateData(const std::vector<DataPlace>& places) {
  DataFiles data;
  data.places = places;
  data.settingsFile = "./settings.ini";
  for (const DataPlace& p : places) {
    if (holdsMoveTables(p.dir)) {
      data.tablesFound = true;
      data.tableDir = p.dir;
      break;
    }
  }
  if (!data.tablesFound) {
    data.tableDir = places.empty() ? absoluteDirectory(".") : places.front().dir;
    return data;
  }
  const fs::path beside = fs::path(data.tableDir) / "settings.ini";
  if (!isFile(data.settingsFile) && isFile(beside)) data.settingsFile = beside.string();
  return data;
}

std::string bookFileFor(const Settings& conf, const DataFiles& data) {
  if (!conf.useBook) return conf.book;
  const std::string found = data.findFile(conf.book);
  if (found == conf.book && !fs::path(found).is_absolute() && !exists(found))
    printError("opening book " + conf.book + ": looked in " + describePlaces(data.places));
  return found;
}

StrongWeights strongWeightsFor(const DataFiles& data) {
  const std::string file = (fs::path(data.tableDir) / STRONG_WEIGHTS_FILE).string();
  StrongWeights w = StrongWeights::defaults();
  std::string error;
  switch (readStrongWeightFile(file, w, error)) {
    case StrongWeightRead::Ok:
      return w;
    case StrongWeightRead::Missing:
      break;
    case StrongWeightRead::Unreadable:
      printError("strong evaluation weights passed over: " + error + "; playing with the built-in ones");
      break;
    case StrongWeightRead::Damaged:
      printError("strong evaluation weights refused: " + error + "; playing with the built-in ones");
      break;
  }
  return StrongWeights::defaults();
}

std::optional<EvalWeights> tunedWeightsFor(const Settings& conf, const DataFiles& data, std::string_view builtIn) {
  // The weights belong to the move tables they ship with: read from beside
  // them, not from whatever the working directory holds.
  const std::string file = (fs::path(data.tableDir) / TUNED_WEIGHTS_FILE).string();
  EvalWeights w;
  std::string error;
  switch (readWeightFile(file, w, error)) {
    case WeightFileRead::Ok:
      return w;
    case WeightFileRead::Missing:
      if (!builtIn.empty() && parseWeights(builtIn, w, error)) return w;
      if (conf.weightsChoice == WeightsChoice::Tuned)
        printError(std::string("tuned weights ") + TUNED_WEIGHTS_FILE + ": looked in " + data.tableDir +
                   "; playing with the original weights");
      return std::nullopt;
    case WeightFileRead::Unreadable:
      if (conf.weightsChoice != WeightsChoice::Original)
        printError("tuned weights passed over: " + error + "; playing with the original weights");
      return std::nullopt;
    case WeightFileRead::Damaged:
      if (conf.weightsChoice != WeightsChoice::Original)
        printError("tuned weights refused: " + error + "; playing with the original weights");
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orv
