#include "util/numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace orv {

NumberRead readInteger(std::string_view text, int64_t& value, Overflow overflow) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars takes no '+' and no blanks; a text it stops short in is no number.
  if (text.empty() || ptr != end) return NumberRead::NotANumber;
  if (ec == std::errc::result_out_of_range) {
    if (overflow == Overflow::Refuse) return NumberRead::OutOfRange;
    value = text[0] == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return NumberRead::Ok;
  }
  if (ec != std::errc()) return NumberRead::NotANumber;
  value = v;
  return NumberRead::Ok;
}

}  // namespace orv
