#include "xboard/time_control.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orv {

namespace {

constexpr int64_t INT32_LIMIT = std::numeric_limits<int32_t>::max();

enum class Whole { Ok, NotANumber, OutOfRange };

// A whole decimal number, an optional minus sign in front. Digits too many
// for 64 bits are a number out of range, not a malformed one.
Whole parseWhole(const std::string& s, int64_t& out) {
  if (s.empty() || s[0] == '+') return Whole::NotANumber;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  if (ptr != end) return Whole::NotANumber;
  if (ec == std::errc::result_out_of_range) return Whole::OutOfRange;
  return ec == std::errc() ? Whole::Ok : Whole::NotANumber;
}

// A whole number that, times `scale`, still fits a 32-bit int.
Whole parseScaled(const std::string& s, int64_t scale, int64_t& out) {
  const Whole w = parseWhole(s, out);
  if (w != Whole::Ok) return w;
  return out > INT32_LIMIT / scale || out < (-INT32_LIMIT - 1) / scale ? Whole::OutOfRange : Whole::Ok;
}

}  // namespace

bool parseCentiseconds(const std::string& word, int32_t& ms, std::string& error) {
  int64_t cs = 0;
  switch (parseScaled(word, 10, cs)) {
    case Whole::Ok:
      ms = static_cast<int32_t>(cs * 10);
      return true;
    case Whole::OutOfRange:
      error = "centiseconds out of range: " + word;
      return false;
    case Whole::NotANumber:
      break;
  }
  error = "not a whole number of centiseconds: " + word;
  return false;
}

bool parseSecondsPerMove(const std::string& word, int32_t& seconds, std::string& error) {
  int64_t s = 0;
  switch (parseScaled(word, 1000, s)) {
    case Whole::Ok:
      if (s >= 0) {
        seconds = static_cast<int32_t>(s);
        return true;
      }
      break;
    case Whole::OutOfRange:
      error = "seconds out of range: " + word;
      return false;
    case Whole::NotANumber:
      break;
  }
  error = "not a whole number of seconds: " + word;
  return false;
}

bool parseLevel(const std::vector<std::string>& args, TimeControl& control, std::string& error) {
  if (args.size() < 3) {
    error = "level needs moves, base time and increment";
    return false;
  }
  int64_t moves = 0;
  switch (parseScaled(args[0], 1, moves)) {
    case Whole::Ok:
      break;
    case Whole::OutOfRange:
      error = "level: moves per control out of range: " + args[0];
      return false;
    case Whole::NotANumber:
      error = "level: moves per control is not a whole number: " + args[0];
      return false;
  }

  int64_t base = 0;
  const std::string& baseWord = args[1];
  const size_t colon = baseWord.find(':');
  if (colon == std::string::npos) {
    int64_t minutes = 0;
    switch (parseScaled(baseWord, 60000, minutes)) {
      case Whole::Ok:
        break;
      case Whole::OutOfRange:
        error = "level: base time out of range: " + baseWord;
        return false;
      case Whole::NotANumber:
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
    const Whole m = parseScaled(minutesText, 60000, minutes);
    const Whole s = parseScaled(secondsText, 1000, seconds);
    if (m == Whole::NotANumber || s == Whole::NotANumber) {
      error = "level: base time is not minutes:seconds: " + baseWord;
      return false;
    }
    // Each part fits alone; their sum is checked in 64 bits.
    if (m == Whole::OutOfRange || s == Whole::OutOfRange || minutes * 60000 + seconds * 1000 > INT32_LIMIT ||
        minutes * 60000 + seconds * 1000 < -INT32_LIMIT) {
      error = "level: base time out of range: " + baseWord;
      return false;
    }
    base = minutes * 60000 + seconds * 1000;
  }

  // The increment may carry a fraction of a second ("0.5", "3.0").
  const std::string& incWord = args[2];
  double seconds = 0.0;
  const char* end = incWord.data() + incWord.size();
  auto [ptr, ec] = std::from_chars(incWord.data(), end, seconds, std::chars_format::fixed);
  if (incWord.empty() || incWord[0] == '+' || ptr != end ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    error = "level: increment is not a number of seconds: " + incWord;
    return false;
  }
  const double ms = std::round(seconds * 1000.0);
  if (ec == std::errc::result_out_of_range || !std::isfinite(ms) || ms > static_cast<double>(INT32_LIMIT) ||
      ms < -static_cast<double>(INT32_LIMIT)) {
    error = "level: increment out of range: " + incWord;
    return false;
  }

  // No clock counts backwards: a negative part is a typing error, not a control.
  if (moves < 0 || base < 0 || ms < 0.0) {
    error = "level: a negative number of moves, base time or increment: " + args[0] + " " + args[1] + " " + args[2];
    return false;
  }

  control.moves = static_cast<int32_t>(moves);
  control.base = static_cast<int32_t>(base);
  control.inc = static_cast<int32_t>(ms);
  return true;
}

}  // namespace orv
