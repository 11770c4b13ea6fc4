#pragma once
// The words of a protocol line (or of any line of text Orv reads), taken one
// at a time as views into the line. A GUI may send a line of millions of
// words (a UCI "position" with a long game, or a fault); it is walked once
// and never copied word by word.
#include <cstddef>
#include <string_view>

namespace orv {

// The one set of blanks between words: the six white-space characters of
// ASCII (space, tab, LF, vertical tab, form feed, CR). UCI separates its
// tokens by "any amount of whitespace"; xboard GUIs write single spaces, so
// the wider set changes nothing they send, and a line reads alike in both
// protocols. A CR inside a line is a blank too: a Windows line end left
// inside a line never glues itself to a word.
[[nodiscard]] constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text without blanks at either end.
[[nodiscard]] constexpr std::string_view trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

class Words {
 public:
  explicit constexpr Words(std::string_view line) : line_(line) {}

  // The next word; an empty view once the line has no more.
  constexpr std::string_view next() {
    while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !isBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // What follows the words taken so far, without its leading blanks.
  [[nodiscard]] constexpr std::string_view rest() const {
    std::size_t at = pos_;
    while (at < line_.size() && isBlank(line_[at])) ++at;
    return line_.substr(at);
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

}  // namespace orv
