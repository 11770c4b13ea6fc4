#include "xboard/time_control.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orv {

namespace {

constexpr int64_t INT32_LIMIT = std::numeric_limits<int32_t>::max();

bool parseWhole(const std::string& s, int64_t& out) {
  if (s.empty() || s[0] == '+') return false;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool fitsInt32(int64_t v) { return v >= -INT32_LIMIT - 1 && v <= INT32_LIMIT; }

}  // namespace

bool parseCentiseconds(const std::string& word, int32_t& ms, std::string& error) {
  int64_t cs = 0;
  if (!parseWhole(word, cs) || cs > INT32_LIMIT / 10 || cs < -INT32_LIMIT / 10) {
    error = "not a whole number of centiseconds: " + word;
    return false;
  }
  ms = static_cast<int32_t>(cs * 10);
  return true;
}

bool parseLevel(const std::vector<std::string>& args, TimeControl& control, std::string& error) {
  if (args.size() < 3) {
    error = "level needs moves, base time and increment";
    return false;
  }
  int64_t moves = 0;
  if (!parseWhole(args[0], moves) || !fitsInt32(moves)) {
    error = "level: moves per control is not a whole number: " + args[0];
    return false;
  }

  int64_t base = 0;
  const std::string& baseWord = args[1];
  const size_t colon = baseWord.find(':');
  if (colon == std::string::npos) {
    int64_t minutes = 0;
    if (!parseWhole(baseWord, minutes) || minutes > INT32_LIMIT / 60000 || minutes < -INT32_LIMIT / 60000) {
      error = "level: base time is not a whole number of minutes: " + baseWord;
      return false;
    }
    base = minutes * 60000;
  } else {
    const std::string minutesText = baseWord.substr(0, colon);
    std::string secondsText = baseWord.substr(colon + 1);
    secondsText = secondsText.substr(0, secondsText.find(':'));
    int64_t minutes = 0, seconds = 0;
    if (secondsText.empty()) {
      error = "level: base time has no seconds: " + baseWord;
      return false;
    }
    if (!parseWhole(minutesText, minutes) || !parseWhole(secondsText, seconds) ||
        minutes > INT32_LIMIT / 60000 || minutes < -INT32_LIMIT / 60000 ||
        seconds > INT32_LIMIT / 1000 || seconds < -INT32_LIMIT / 1000 ||
        !fitsInt32(minutes * 60000 + seconds * 1000)) {
      error = "level: base time is not minutes:seconds: " + baseWord;
      return false;
    }
    base = minutes * 60000 + seconds * 1000;
  }

  // The increment may carry a fraction of a second ("0.5", "3.0").
  const std::string& incWord = args[2];
  double seconds = 0.0;
  const char* end = incWord.data() + incWord.size();
  auto [ptr, ec] = std::from_chars(incWord.data(), end, seconds, std::chars_format::fixed);
  const double ms = std::round(seconds * 1000.0);
  if (incWord.empty() || incWord[0] == '+' || ec != std::errc() || ptr != end || !std::isfinite(ms) ||
      ms > static_cast<double>(INT32_LIMIT) || ms < -static_cast<double>(INT32_LIMIT)) {
    error = "level: increment is not a number of seconds: " + incWord;
    return false;
  }

  control.moves = static_cast<int32_t>(moves);
  control.base = static_cast<int32_t>(base);
  control.inc = static_cast<int32_t>(ms);
  return true;
}

}  // namespace orv
