/*
 * Turns the words of clock commands into 32-bit numbers, refusing bad input with a reason instead
 * of clamping it. Whole numbers pass through parseScaled, which checks them against the unit they
 * will be multiplied by, so the later multiplications and narrowing casts cannot overflow. The
 * level parser works in 64-bit and floating-point locals and fills the caller's control only after
 * every part has passed.
 */
#include "xboard/time_control.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/numbers.h"

namespace orv {

namespace {

constexpr int64_t INT32_LIMIT = std::numeric_limits<int32_t>::max();

// A whole number that, times `scale`, still fits a 32-bit int. A clock
// argument too big for 64 bits is refused as out of range, as one too big
// for 32 bits is: the GUI is told, and the clock stays.
NumberRead parseScaled(const std::string& s, int64_t scale, int64_t& out) {
  const NumberRead w = readInteger(s, out, Overflow::Refuse);
  if (w != NumberRead::Ok) return w;
  // Dividing the limit avoids multiplying an unchecked value. With scale 60000 the bound is 35791:
  // that many minutes make 2147460000 ms, while 35792 would pass the 32-bit limit.
  return out > INT32_LIMIT / scale || out < (-INT32_LIMIT - 1) / scale ? NumberRead::OutOfRange : NumberRead::Ok;
}

}  // namespace

bool parseCentiseconds(const std::string& word, int32_t& ms, std::string& error) {
  int64_t cs = 0;
  switch (parseScaled(word, 10, cs)) {
    case NumberRead::Ok:
      // The check with scale 10 makes this cast lossless; -50 centiseconds become -500 ms.
      ms = static_cast<int32_t>(cs * 10);
      return true;
    case NumberRead::OutOfRange:
      error = "centiseconds out of range: " + word;
      return false;
    case NumberRead::NotANumber:
      break;
  }
  error = "not a whole number of centiseconds: " + word;
  return false;
}

bool parseSecondsPerMove(const std::string& word, int32_t& seconds, std::string& error) {
  int64_t s = 0;
  switch (parseScaled(word, 1000, s)) {
    case NumberRead::Ok:
      // A negative count leaves the switch and shares the refusal below with text that is no
      // number.
      if (s >= 0) {
        // The result stays in seconds; scale 1000 only ensures that a caller can turn it into
        // milliseconds within 32 bits.
        seconds = static_cast<int32_t>(s);
        return true;
      }
      break;
    case NumberRead::OutOfRange:
      error = "seconds out of range: " + word;
      return false;
    case NumberRead::NotANumber:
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
    case NumberRead::Ok:
      break;
    case NumberRead::OutOfRange:
      error = "level: moves per control out of range: " + args[0];
      return false;
    case NumberRead::NotANumber:
      error = "level: moves per control is not a whole number: " + args[0];
      return false;
  }

  int64_t base = 0;
  const std::string& baseWord = args[1];
  const size_t colon = baseWord.find(':');
  if (colon == std::string::npos) {
    int64_t minutes = 0;
    switch (parseScaled(baseWord, 60000, minutes)) {
      case NumberRead::Ok:
        break;
      case NumberRead::OutOfRange:
        error = "level: base time out of range: " + baseWord;
        return false;
      case NumberRead::NotANumber:
        error = "level: base time is not a whole number of minutes: " + baseWord;
        return false;
    }
    base = minutes * 60000;
  } else {
    const std::string minutesText = baseWord.substr(0, colon);
    std::string secondsText = baseWord.substr(colon + 1);
    // Text from a second colon on is dropped: "5:30:10" reads as 5 minutes 30 seconds.
    secondsText = secondsText.substr(0, secondsText.find(':'));
    int64_t minutes = 0, seconds = 0;
    if (secondsText.empty()) {
      error = "level: base time has no seconds: " + baseWord;
      return false;
    }
    // Both parts are read before either is judged, so a malformed part is reported ahead of one
    // out of range.
    const NumberRead m = parseScaled(minutesText, 60000, minutes);
    const NumberRead s = parseScaled(secondsText, 1000, seconds);
    if (m == NumberRead::NotANumber || s == NumberRead::NotANumber) {
      error = "level: base time is not minutes:seconds: " + baseWord;
      return false;
    }
    // Each part fits alone; their sum is checked in 64 bits.
    if (m == NumberRead::OutOfRange || s == NumberRead::OutOfRange || minutes * 60000 + seconds * 1000 > INT32_LIMIT ||
        minutes * 60000 + seconds * 1000 < -INT32_LIMIT) {
      error = "level: base time out of range: " + baseWord;
      return false;
    }
    // "5:30" gives 300000 + 30000 = 330000 ms.
    base = minutes * 60000 + seconds * 1000;
  }

  // The increment may carry a fraction of a second ("0.5", "3.0").
  const std::string& incWord = args[2];
  double seconds = 0.0;
  const char* end = incWord.data() + incWord.size();
  auto [ptr, ec] = std::from_chars(incWord.data(), end, seconds, std::chars_format::fixed);
  // The whole word must be consumed: fixed format stops at the "e" of "1e3", which is then
  // refused. An out-of-range result passes this test to get its own message below.
  if (incWord.empty() || incWord[0] == '+' || ptr != end ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    error = "level: increment is not a number of seconds: " + incWord;
    return false;
  }
  const double ms = std::round(seconds * 1000.0);
  // from_chars also accepts "inf" and "nan"; NaN fails every comparison, so only the isfinite test
  // catches it before the cast.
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

  // All three values are now between 0 and the 32-bit maximum, so the casts keep them intact.
  control.moves = static_cast<int32_t>(moves);
  control.base = static_cast<int32_t>(base);
  control.inc = static_cast<int32_t>(ms);
  return true;
}

}  // namespace orv
