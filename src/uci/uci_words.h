#pragma once
// The words of a UCI line, taken one at a time as views into the line. A
// GUI resends the whole game with every "position": a long game's line (or
// a faulty one of millions of words) is walked once, never copied word by
// word.
#include <cstddef>
#include <string_view>

namespace orv {

// Any amount of whitespace separates UCI tokens.
[[nodiscard]] constexpr bool isUciBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

class UciWords {
 public:
  explicit UciWords(std::string_view line) : line_(line) {}

  // The next word; an empty view once the line has no more.
  std::string_view next() {
    while (pos_ < line_.size() && isUciBlank(line_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !isUciBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // What follows the words taken so far, without its leading blanks.
  [[nodiscard]] std::string_view rest() const {
    std::size_t at = pos_;
    while (at < line_.size() && isUciBlank(line_[at])) ++at;
    return line_.substr(at);
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

}  // namespace orv
