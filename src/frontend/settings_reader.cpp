#include "frontend/settings_reader.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "search/orv.h"
#include "util/numbers.h"
#include "util/data_file.h"
#include "util/output.h"

namespace orv {

namespace {

// Blanks and control characters are trimmed from both ends of a value.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

// The text between the first and the second '=' (or the end of the line).
// Empty pieces at the end of the line do not count, so "key=" and "key=="
// have no value piece at all.
bool valuePiece(const std::string& line, std::string& value) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t eq = line.find('=', start);
    pieces.push_back(line.substr(start, eq == std::string::npos ? std::string::npos : eq - start));
    if (eq == std::string::npos) break;
    start = eq + 1;
  }
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  if (pieces.size() < 2) return false;
  value = trim(pieces[1]);
  return true;
}

// A value beyond 32 bits is no whole number the file may give.
bool parseInt(const std::string& s, int32_t& out) {
  int64_t v = 0;
  if (readInteger(s, v, Overflow::Refuse) != NumberRead::Ok) return false;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool parseFloat(const std::string& s, float& out) {
  if (s.empty() || s[0] == '+') return false;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool parseBool(const std::string& s) {
  if (s.size() != 4) return false;
  const char* word = "true";
  for (size_t i = 0; i < 4; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

enum class Kind { Int, Float, Bool, Text };

struct Key {
  const char* name;  // with its '='
  Kind kind;
};

// The key a line that is no key line seems to mean: the text before its
// first '=', without blanks around it, is a key's name in any letter case.
template <std::size_t N>
const Key* misspeltKey(const std::string& line, const Key (&keys)[N]) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return nullptr;
  const std::string written = trim(std::string_view(line).substr(0, eq));
  for (const Key& k : keys) {
    const std::string_view name(k.name, std::char_traits<char>::length(k.name) - 1);
    if (written.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      same = lower(written[i]) == lower(name[i]);
    }
    if (same) return &k;
  }
  return nullptr;
}

}  // namespace

Settings readSettings(const std::string& path) {
  Settings conf;
  auto fail = [&](const std::string& reason) {
    printLine("Error in settings file. Please correct or delete file to use standard values.");
    printError(reason);
    return conf;
  };

  // A named pipe would hold the start up until someone writes to it.
  if (const DataFileKind kind = lookAtDataFile(path); kind == DataFileKind::NotRegular)
    return fail(dataFileProblem(path, kind));
  std::ifstream in(path);
  if (!in.is_open()) return fail("cannot open " + path);

  static const Key keys[] = {
      {"hashsize=", Kind::Int},    {"contempt=", Kind::Float},   {"useNullMove=", Kind::Bool},
      {"useBook=", Kind::Bool},    {"postThinking=", Kind::Bool}, {"bookFile=", Kind::Text},
      {"useFutility=", Kind::Bool}, {"useLMR=", Kind::Bool},  {"threads=", Kind::Int},
      {"search=", Kind::Text},     {"weights=", Kind::Text},     {"strongEval=", Kind::Text},
  };

  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    const Key* key = nullptr;
    for (const Key& k : keys) {
      if (line.rfind(k.name, 0) == 0) {
        key = &k;
        break;
      }
    }
    if (key == nullptr) {
      // Blank lines and remarks are skipped; so is a key written in another
      // letter case or with blanks before its '=', but that one was meant
      // as a setting: say so (without the line, which may hold any text).
      if (const Key* meant = misspeltKey(line, keys))
        printError(path + " line " + std::to_string(lineNumber) + ": line skipped: the key is written " +
                   meant->name + " in this letter case, with no blank before the =");
      continue;
    }

    const std::string where = path + " line " + std::to_string(lineNumber);
    std::string value;
    if (!valuePiece(line, value)) return fail(where + ": no value for " + key->name);

    const std::string_view name = key->name;
    switch (key->kind) {
      case Kind::Int: {
        int32_t v = 0;
        if (!parseInt(value, v)) return fail(where + ": not a whole number: " + value);
        if (name == "threads=") {
          if (v <= 0 || v > Orv::MAX_THREADS)
            return fail(where + ": threads must be between 1 and " + std::to_string(Orv::MAX_THREADS));
          conf.threads = v;
          break;
        }
        if (v <= 0 || v > MAX_HASHSIZE)
          return fail(where + ": hashsize must be between 1 and " + std::to_string(MAX_HASHSIZE));
        conf.hashsize = v;
        break;
      }
      case Kind::Float: {
        float v = 0.0f;
        if (!parseFloat(value, v)) return fail(where + ": not a number: " + value);
        conf.contempt = v;
        break;
      }
      case Kind::Bool: {
        bool v = parseBool(value);
        if (name == "useNullMove=") conf.useNullMove = v;
        else if (name == "useBook=") conf.useBook = v;
        else if (name == "postThinking=") conf.postThinking = v;
        else if (name == "useFutility=") conf.useFutility = v;
        else conf.useLMR = v;
        break;
      }
      case Kind::Text:
        if (name == "search=") {
          if (!searchKindNamed(value, conf.searchKind))
            return fail(where + ": search must be classic or strong, not " + value);
          conf.searchKindGiven = true;
          break;
        }
        if (name == "strongEval=") {
          if (!strongEvalNamed(value, conf.strongEval))
            return fail(where + ": strongEval must be modern or classic, not " + value);
          break;
        }
        if (name == "weights=") {
          if (!weightsChoiceNamed(value, conf.weightsChoice))
            return fail(where + ": weights must be auto, original or tuned, not " + value);
          break;
        }
        // Blanks alone name no file.
        if (value.empty()) return fail(where + ": no file name for " + key->name);
        conf.book = value;
        break;
    }
  }
  if (in.bad()) return fail("cannot read " + path);
  return conf;
}

}  // namespace orv
