#pragma once
// Arguments of the clock commands "time", "otim" and "level".
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// A time control in milliseconds; moves 0 means the whole game.
struct TimeControl {
  int32_t moves = 0;
  int32_t base = 0;
  int32_t inc = 0;
};

// "time"/"otim" argument: whole centiseconds (a run-out clock may be
// negative) to milliseconds. False with a reason when it is not a whole
// decimal number, or one that says "out of range" when it does not fit.
bool parseCentiseconds(const std::string& word, int32_t& ms, std::string& error);

// "st" argument: whole seconds per move, 0 or more, that fit a 32-bit int
// in ms. False with a reason otherwise.
bool parseSecondsPerMove(const std::string& word, int32_t& seconds, std::string& error);

// "level MOVES BASE INC": moves a whole number; base whole minutes or
// minutes:seconds; increment in seconds, possibly with a fraction (0.5 is
// 500 ms, rounded to the nearest millisecond). `args` are the words after
// "level". Each value must fit a 32-bit int in ms (the reason says "out of
// range" otherwise); none may be negative. On failure `control` is untouched.
bool parseLevel(const std::vector<std::string>& args, TimeControl& control, std::string& error);

}  // namespace orv
