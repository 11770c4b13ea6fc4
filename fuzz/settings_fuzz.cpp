// The settings reader against a model of the file's rules: keys tested in a
// fixed order at the start of a line, the value between the first and second
// '=', trimmed; whole numbers, decimal numbers and "true" in any case; the
// first bad line stops reading with the one message, earlier lines kept.
//
// Input: the settings file's bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/settings_reader.h"
#include "search/orv.h"
#include "fuzz_support.h"
#include "util/output.h"

namespace {

using orv::Settings;

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A line that is no key line but whose text before its first '=', blanks
// and control bytes trimmed, spells a key in any letter case.
bool meantAsKey(const std::string& line, const std::vector<std::string>& keys) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string written = trimmed(line.substr(0, eq));
  for (char& c : written)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string k : keys) {
    k.pop_back();  // the '='
    for (char& c : k)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (written == k) return true;
  }
  return false;
}

// The model: what the file's rules say the reader ends with, whether it
// complains, and how many skipped lines it names as meant for a key.
Settings model(const std::string& text, bool& complained, int& misspelt) {
  Settings s;
  complained = false;
  misspelt = 0;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  static const std::vector<std::string> keys = {"hashsize=",    "contempt=", "useNullMove=", "useBook=",
                                                "postThinking=", "bookFile=", "useFutility=", "useLMR=",
                                                "threads=",     "search=",   "weights=",
                                                "strongEval="};
  static const std::regex wholeNumber("-?[0-9]+");
  static const std::regex decimal("-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?");
  for (const std::string& line : lines) {
    std::string key;
    for (const std::string& k : keys)
      if (line.compare(0, k.size(), k) == 0) {
        key = k;
        break;
      }
    if (key.empty()) {
      if (meantAsKey(line, keys)) ++misspelt;
      continue;
    }
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
      const size_t eq = line.find('=', from);
      pieces.push_back(line.substr(from, eq == std::string::npos ? std::string::npos : eq - from));
      if (eq == std::string::npos) break;
      from = eq + 1;
    }
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    if (pieces.size() < 2) {
      complained = true;
      return s;
    }
    const std::string value = trimmed(pieces[1]);
    std::string lower = value;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (key == "hashsize=" || key == "threads=") {
      // A table size or a thread count must be positive and within the
      // reader's limit.
      if (!std::regex_match(value, wholeNumber)) {
        complained = true;
        return s;
      }
      // Leading zeros are allowed; more than ten digits after them is out of
      // range for a 32-bit number whatever they say.
      const bool negative = value[0] == '-';
      const size_t firstDigit = value.find_first_not_of('0', negative ? 1 : 0);
      const std::string digits = firstDigit == std::string::npos ? "0" : value.substr(firstDigit);
      if (digits.size() > 10) {
        complained = true;
        return s;
      }
      const long long v = (negative ? -1 : 1) * std::strtoll(digits.c_str(), nullptr, 10);
      const long long most = key == "threads=" ? orv::Orv::MAX_THREADS : orv::MAX_HASHSIZE;
      if (v <= 0 || v > most) {
        complained = true;
        return s;
      }
      (key == "threads=" ? s.threads : s.hashsize) = static_cast<int32_t>(v);
    } else if (key == "contempt=") {
      if (!std::regex_match(value, decimal)) {
        complained = true;
        return s;
      }
      errno = 0;
      const float v = std::strtof(value.c_str(), nullptr);
      // Out of float range either way is not a number the engine can use.
      if (!std::isfinite(v) || (errno == ERANGE && v == 0.0f)) {
        complained = true;
        return s;
      }
      s.contempt = v;
    } else if (key == "search=") {
      // One of the two searches, by its exact name.
      if (value != "classic" && value != "strong") {
        complained = true;
        return s;
      }
      s.searchKind = value == "strong" ? orv::SearchKind::Strong : orv::SearchKind::Classic;
    } else if (key == "strongEval=") {
      // One of the strong search's two evaluations, by its exact name.
      if (value != "modern" && value != "classic") {
        complained = true;
        return s;
      }
      s.strongEval = value == "classic" ? orv::EvaluatorKind::Classic : orv::EvaluatorKind::Strong;
    } else if (key == "weights=") {
      // One of the three choices, by its exact name.
      if (value != "auto" && value != "original" && value != "tuned") {
        complained = true;
        return s;
      }
      s.weightsChoice = value == "tuned"      ? orv::WeightsChoice::Tuned
                        : value == "original" ? orv::WeightsChoice::Original
                                              : orv::WeightsChoice::Auto;
    } else if (key == "bookFile=") {
      // Blanks alone name no file.
      if (value.empty()) {
        complained = true;
        return s;
      }
      s.book = value;
    } else {
      const bool on = lower == "true";
      if (key == "useNullMove=") s.useNullMove = on;
      if (key == "useBook=") s.useBook = on;
      if (key == "postThinking=") s.postThinking = on;
      if (key == "useFutility=") s.useFutility = on;
      if (key == "useLMR=") s.useLMR = on;
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = orv::fuzz::scratchDir() + "/settings.ini";
  orv::fuzz::writeFile(path, text);
  std::ostringstream out, err;
  orv::setOutputStreams(&out, &err);
  const Settings read = orv::readSettings(path);
  orv::fuzz::silenceOutput();

  bool complained = false;
  int misspelt = 0;
  const Settings expected = model(text, complained, misspelt);
  const std::string message = "Error in settings file. Please correct or delete file to use standard values.\n";
  ORV_FUZZ_CHECK((out.str() == message) == complained,
                 complained ? "a bad line went unreported" : "a sound file was reported: " + out.str(), nullptr);
  // A line of its own, "PATH line N: line skipped: ...": another reason may
  // quote the file's text, which can hold the same words.
  int named = 0;
  {
    std::istringstream reasons(err.str());
    const std::string head = path + " line ";
    const std::string skipped = ": line skipped: the key is written ";
    for (std::string r; std::getline(reasons, r);) {
      if (r.compare(0, head.size(), head) != 0) continue;
      size_t at = head.size();
      while (at < r.size() && r[at] >= '0' && r[at] <= '9') ++at;
      if (at > head.size() && r.compare(at, skipped.size(), skipped) == 0) ++named;
    }
  }
  ORV_FUZZ_CHECK(named == misspelt, "lines meant as keys: " + std::to_string(named) + " named, expected " +
                                        std::to_string(misspelt), nullptr);
  ORV_FUZZ_CHECK((complained || misspelt > 0) == !err.str().empty(),
                 "the reason on standard error does not match the message", nullptr);
  ORV_FUZZ_CHECK(read.hashsize == expected.hashsize, "hashsize " + std::to_string(read.hashsize) + " expected " + std::to_string(expected.hashsize), nullptr);
  ORV_FUZZ_CHECK(read.threads == expected.threads, "threads " + std::to_string(read.threads) + " expected " + std::to_string(expected.threads), nullptr);
  ORV_FUZZ_CHECK(read.contempt == expected.contempt || (std::isnan(read.contempt) && std::isnan(expected.contempt)),
                 "contempt " + std::to_string(read.contempt) + " expected " + std::to_string(expected.contempt), nullptr);
  ORV_FUZZ_CHECK(std::isfinite(read.contempt), "contempt is not finite", nullptr);
  ORV_FUZZ_CHECK(read.book == expected.book, "bookFile \"" + read.book + "\" expected \"" + expected.book + "\"", nullptr);
  ORV_FUZZ_CHECK(read.useBook == expected.useBook && read.useNullMove == expected.useNullMove &&
                     read.postThinking == expected.postThinking && read.useFutility == expected.useFutility &&
                     read.useLMR == expected.useLMR,
                 "a switch differs from the model", nullptr);
  ORV_FUZZ_CHECK(read.searchKind == expected.searchKind, "the search chosen differs from the model", nullptr);
  ORV_FUZZ_CHECK(read.weightsChoice == expected.weightsChoice, "the weights chosen differ from the model", nullptr);
  ORV_FUZZ_CHECK(read.strongEval == expected.strongEval, "the strong evaluation chosen differs from the model", nullptr);
  ORV_FUZZ_CHECK(read.bestMovesDepth == 4, "bestMovesDepth changed", nullptr);
  return 0;
}
