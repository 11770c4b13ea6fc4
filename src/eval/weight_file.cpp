#include "eval/weight_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "util/data_file.h"
#include "util/words.h"

namespace orv {

#define ORV_WEIGHT_FIELD(name, value, divisor) {#name, &EvalWeights::name, divisor},
const std::array<WeightField, WEIGHT_COUNT> WEIGHT_FIELDS = {{
    ORV_SLOT_WEIGHTS(ORV_WEIGHT_FIELD) ORV_UNSLOTTED_WEIGHTS(ORV_WEIGHT_FIELD)
}};
#undef ORV_WEIGHT_FIELD

namespace {

// A decimal number as from_chars reads it, the whole word, finite; no
// leading '+', no hexadecimal.
bool readFloat(std::string_view word, float& out) {
  if (word.empty() || word[0] == '+') return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out, std::chars_format::general);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

bool parseWeights(std::string_view text, EvalWeights& out, std::string& error) {
  if (text.size() > WEIGHT_FILE_MAX) {
    error = "larger than " + std::to_string(WEIGHT_FILE_MAX) + " bytes";
    return false;
  }
  EvalWeights w = out;
  std::array<int, WEIGHT_COUNT> seenOn{};  // the line that gave each weight, 0 while none has
  std::size_t lineStart = 0;
  int lineNumber = 0;
  while (lineStart < text.size()) {
    ++lineNumber;
    const std::size_t nl = text.find('\n', lineStart);
    const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.size() > WEIGHT_LINE_MAX) {
      error = where + "longer than " + std::to_string(WEIGHT_LINE_MAX) + " bytes";
      return false;
    }
    // A carriage return may end a line (a file saved on Windows).
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char ch : line) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == 0) {
        error = where + "a NUL byte";
        return false;
      }
      if (c >= 0x80) {
        error = where + "a byte outside ASCII";
        return false;
      }
      if ((c < ' ' && c != '\t') || c == 0x7f) {
        error = where + "a control byte";
        return false;
      }
    }
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    // Only spaces and tabs can separate the words: every other control
    // byte was refused above.
    Words words(line);
    const std::string_view name = words.next();
    if (name.empty()) continue;
    const std::string_view value = words.next();
    if (!words.next().empty()) {
      error = where + "more than a name and a value";
      return false;
    }
    int index = -1;
    for (int i = 0; i < WEIGHT_COUNT; ++i)
      if (name == WEIGHT_FIELDS[static_cast<std::size_t>(i)].name) index = i;
    if (index < 0) {
      error = where + "unknown weight " + std::string(name);
      return false;
    }
    const WeightField& field = WEIGHT_FIELDS[static_cast<std::size_t>(index)];
    int& seen = seenOn[static_cast<std::size_t>(index)];
    if (seen != 0) {
      error = where + std::string(name) + " again (first on line " + std::to_string(seen) + ")";
      return false;
    }
    if (value.empty()) {
      error = where + "no value for " + std::string(name);
      return false;
    }
    float v = 0.0f;
    if (!readFloat(value, v)) {
      error = where + "not a number: " + std::string(value);
      return false;
    }
    if (std::fabs(v) > WEIGHT_BOUND) {
      error = where + std::string(name) + " beyond " + floatText(WEIGHT_BOUND) + " in size: " + std::string(value);
      return false;
    }
    if (field.divisor && !(v > 0.0f)) {
      error = where + std::string(name) + " divides and must be above 0: " + std::string(value);
      return false;
    }
    w.*field.member = v;
    seen = lineNumber;
  }
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    if (seenOn[static_cast<std::size_t>(i)] == 0) {
      error = std::string("no value for ") + WEIGHT_FIELDS[static_cast<std::size_t>(i)].name;
      return false;
    }
  }
  out = w;
  return true;
}

WeightFileRead readWeightFile(const std::string& path, EvalWeights& out, std::string& error) {
  if (const DataFileKind kind = lookAtDataFile(path); kind != DataFileKind::Regular) {
    error = dataFileProblem(path, kind);
    return kind == DataFileKind::Missing ? WeightFileRead::Missing : WeightFileRead::Unreadable;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    error = path + " cannot be read";
    return WeightFileRead::Unreadable;
  }
  // One byte more than allowed is enough to refuse the file.
  std::string text;
  text.resize(WEIGHT_FILE_MAX + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) {
    error = "cannot read " + path;
    return WeightFileRead::Damaged;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string why;
  if (!parseWeights(text, out, why)) {
    error = path + (why.rfind("line ", 0) == 0 ? " " : ": ") + why;
    return WeightFileRead::Damaged;
  }
  return WeightFileRead::Ok;
}

std::string floatText(float v) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, ptr);
}

std::string weightsText(const EvalWeights& w, std::string_view remark) {
  std::string text;
  std::size_t pos = 0;
  while (pos < remark.size()) {
    std::size_t nl = remark.find('\n', pos);
    if (nl == std::string_view::npos) nl = remark.size();
    text += "# ";
    text += remark.substr(pos, nl - pos);
    text += '\n';
    pos = nl + 1;
  }
  for (const WeightField& f : WEIGHT_FIELDS) {
    text += f.name;
    text += ' ';
    text += floatText(w.*f.member);
    text += '\n';
  }
  return text;
}

bool writeWeightFile(const std::string& path, const EvalWeights& w, std::string_view remark, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    error = "cannot write " + path;
    return false;
  }
  out << weightsText(w, remark);
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace orv
