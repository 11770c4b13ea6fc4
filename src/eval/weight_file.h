#pragma once
// The weight file: a whole EvalWeights vector as plain text, one
// "NAME value" per line, every name of EvalWeights exactly once. '#'
// starts a remark (to the end of the line); blank lines are allowed; the
// name and the value are separated by blanks (spaces or tabs).
//
// The reader refuses the whole file on any fault and says why in one line
// naming the line: an unknown name, a repeated or missing name, a value
// that is no finite number or lies beyond WEIGHT_BOUND, a divisor that is
// not above zero, an over-long line, a NUL or other control byte, a byte
// outside ASCII. The writer prints every value in the shortest form that
// reads back to the same float, so a written file reads back bit for bit.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "eval/weights.h"

namespace orv {

// One weight of EvalWeights: its name in the file and its member.
struct WeightField {
  const char* name;
  float EvalWeights::*member;
  bool divisor;  // the evaluation divides by it: it must stay above zero
};

inline constexpr int WEIGHT_COUNT = EvalWeights::COUNT;
// Every weight, in declaration order (the setWeights slots first), written
// from the lists in eval/weights.h.
extern const std::array<WeightField, WEIGHT_COUNT> WEIGHT_FIELDS;

// No weight may be larger than this in size.
inline constexpr float WEIGHT_BOUND = 100.0f;
// A longer line is refused (a weight file is a few hundred short lines).
inline constexpr std::size_t WEIGHT_LINE_MAX = 200;
// A larger file is refused before it is read.
inline constexpr std::size_t WEIGHT_FILE_MAX = 64 * 1024;

// The tuned vector's file name in the data directory.
inline constexpr const char* TUNED_WEIGHTS_FILE = "weights-tuned.txt";

// Reads `text` (a file's whole contents) into `out`. On a fault returns
// false, leaves `out` unchanged and puts the reason in `error` ("line N:
// ..." or, for a name that never comes, "no value for NAME").
bool parseWeights(std::string_view text, EvalWeights& out, std::string& error);

enum class WeightFileRead { Ok, Missing, Unreadable, Damaged };
// Reads the file `path`. Missing: nothing stands under the name (error
// "cannot open PATH"); Unreadable: something does, but it cannot be opened
// or is no regular file (a FIFO is never opened for reading, which would
// wait for a writer); Damaged: it was read and refused, or failed while
// being read (error: "PATH line N: ..." or "PATH: ..."). The error never
// holds the system's words.
WeightFileRead readWeightFile(const std::string& path, EvalWeights& out, std::string& error);

// The file's text for `w`: each line of `remark` (may be empty) as a "# "
// remark, then the weights in declaration order.
[[nodiscard]] std::string weightsText(const EvalWeights& w, std::string_view remark = {});
// Writes weightsText to `path`; false (and `error`) when it cannot.
bool writeWeightFile(const std::string& path, const EvalWeights& w, std::string_view remark, std::string& error);

// The shortest decimal text that reads back to exactly `v`.
[[nodiscard]] std::string floatText(float v);

}  // namespace orv
