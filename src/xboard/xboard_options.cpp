#include "xboard/xboard_options.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "util/numbers.h"
#include "util/words.h"

namespace orv {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}


// A combo's choices with the one in force marked, as xboard reads them.
std::string combo(const char* name, const std::vector<const char*>& choices, const char* current) {
  std::string text = std::string("feature option=\"") + name + " -combo";
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) text += " ///";
    text += " ";
    if (std::string_view(choices[i]) == current) text += "*";
    text += choices[i];
  }
  return text + "\"";
}

std::string check(const char* name, bool value) {
  return std::string("feature option=\"") + name + " -check " + (value ? "1" : "0") + "\"";
}

constexpr int64_t MIN_CONTEMPT_CP = -500;
constexpr int64_t MAX_CONTEMPT_CP = 500;

}  // namespace

std::vector<std::string> optionFeatures(const Orv& orv) {
  const Settings& conf = orv.conf;
  return {
      "feature ping=1 setboard=1 memory=1 smp=1",
      "feature variants=\"normal,fischerandom\"",
      combo("Search", {"classic", "strong"}, searchKindName(conf.searchKind)),
      combo("Weights", {"auto", "original", "tuned"}, weightsChoiceName(conf.weightsChoice)),
      "feature option=\"Contempt -spin " + std::to_string(std::lround(orv.contemptBase * 100.0f)) + " " +
          std::to_string(MIN_CONTEMPT_CP) + " " + std::to_string(MAX_CONTEMPT_CP) + "\"",
      check("UseNullMove", conf.useNullMove),
      check("UseFutility", conf.useFutility),
      check("UseLMR", conf.useLMR),
  };
}

std::string setXboardOption(Orv& orv, std::string_view assignment) {
  assignment = trimBlanks(assignment);
  const size_t equals = assignment.find('=');
  const std::string shownName(trimBlanks(assignment.substr(0, equals)));
  const std::string name = lower(shownName);
  const std::string value(equals == std::string_view::npos ? "" : trimBlanks(assignment.substr(equals + 1)));
  const auto refused = [&](const std::string& wanted) {
    return "Error (bad option value): " + shownName + " needs " + wanted + ", not \"" + value + "\"";
  };
  // check options come as 1 or 0.
  const auto setSwitch = [&](bool& target) -> std::string {
    if (value != "0" && value != "1") return refused("1 or 0");
    target = value == "1";
    return "";
  };
  if (name == "search") {
    SearchKind kind = orv.conf.searchKind;
    if (!searchKindNamed(lower(value), kind)) return refused("classic or strong");
    orv.chooseSearch(kind);
    // The chosen search's table is made ready now, the other's memory given back.
    if (!orv.readyTables()) return "Error (memory): no memory for the table of the " + value + " search";
    return "";
  }
  if (name == "weights") {
    if (!weightsChoiceNamed(lower(value), orv.conf.weightsChoice)) return refused("auto, original or tuned");
    if (orv.conf.weightsChoice == WeightsChoice::Tuned && !orv.tunedWeights)
      return "telluser Orv read no tuned weights: it plays with the original weights";
    return "";
  }
  if (name == "contempt") {
    int64_t cp = 0;
    // Digits beyond 64 bits read as the nearest end, then the range clamps.
    if (readInteger(value, cp, Overflow::Clamp) != NumberRead::Ok) return refused("a whole number of centipawns");
    orv.contemptBase = static_cast<float>(std::clamp(cp, MIN_CONTEMPT_CP, MAX_CONTEMPT_CP)) / 100.0f;
    orv.contempt = orv.contemptBase;
    return "";
  }
  if (name == "usenullmove") return setSwitch(orv.conf.useNullMove);
  if (name == "usefutility") return setSwitch(orv.conf.useFutility);
  if (name == "uselmr") return setSwitch(orv.conf.useLMR);
  return "Error (unknown option): " + shownName;
}

std::string setMemory(Orv& orv, std::string_view megabytes) {
  int64_t mb = 0;
  if (readInteger(trimBlanks(megabytes), mb, Overflow::Clamp) != NumberRead::Ok)
    return "Error (bad memory size): not a whole number of MB: " + std::string(megabytes);
  mb = std::clamp<int64_t>(mb, 1, MAX_MEMORY_MB);
  const int32_t entries = std::clamp<int32_t>(Orv::hashsizeForBytes(mb * 1024 * 1024), 1, MAX_HASHSIZE);
  // xboard sends the size before every game: rebuild only for a new one,
  // so that the table of the last game is not thrown away for nothing.
  if (entries == orv.conf.hashsize) return "";
  if (!orv.resizeTable(entries))
    return "Error (memory): no memory for a table of " + std::to_string(mb) + " MB; the table stays as it was";
  return "";
}

std::string setCores(Orv& orv, const Chessboard& board, std::string_view cores) {
  int64_t n = 0;
  if (readInteger(trimBlanks(cores), n, Overflow::Clamp) != NumberRead::Ok)
    return "Error (bad core count): not a whole number: " + std::string(cores);
  const int hardware = static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, Orv::MAX_THREADS));
  const int most = std::max(hardware, orv.threadCount());
  const int threads = static_cast<int>(std::clamp<int64_t>(n, 1, most));
  if (threads == orv.threadCount()) return "";
  if (!orv.setThreads(threads, board))
    return "Error (cores): no memory for " + std::to_string(threads) + " search threads; searching with " +
           std::to_string(orv.threadCount());
  if (!orv.readyTables()) return "Error (memory): no memory for the table with " + std::to_string(threads) + " threads";
  return "";
}

}  // namespace orv
