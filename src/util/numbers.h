#pragma once
// The one reader of whole numbers in text Orv is given: protocol arguments,
// option values, the settings file and the tools' command lines.
#include <cstdint>
#include <string_view>

namespace orv {

enum class NumberRead { Ok, NotANumber, OutOfRange };

// What to do with digits beyond the 64-bit range. Each caller chooses:
// Clamp when a huge value has a plain meaning ("as much as possible": a
// clock, a node count, an option clamped further to its own range), Refuse
// when the caller reports such a value as a mistake.
enum class Overflow { Clamp, Refuse };

// A whole decimal number: an optional '-' and at least one digit, nothing
// else (no '+', no blanks, no fraction). Digits beyond the 64-bit range are
// a number out of range, not a malformed one: with Clamp they read as the
// nearest end of the range (Ok), with Refuse they give OutOfRange. `value`
// is written only when the result is Ok.
[[nodiscard]] NumberRead readInteger(std::string_view text, int64_t& value, Overflow overflow);

}  // namespace orv
