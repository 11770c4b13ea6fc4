// The word reader and the whole-number reader every protocol line, option
// value, settings line and tool argument goes through.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "util/numbers.h"
#include "util/words.h"

namespace orv {
namespace {

using namespace std::string_literals;

// Collects words until next() returns an empty view, which marks the end of the line since a word
// has at least one character. Each view is copied into a string, so the result does not depend on
// the line's storage.
std::vector<std::string> allWords(std::string_view line) {
  std::vector<std::string> out;
  Words w(line);
  for (std::string_view word = w.next(); !word.empty(); word = w.next()) out.emplace_back(word);
  return out;
}

TEST(Words, TheSixAsciiBlanksSeparateAndNothingElse) {
  struct Case {
    // A std::string carries its own length, so a NUL inside the line reaches the reader; a plain C
    // string would stop there.
    std::string line;
    std::vector<std::string> words;
  };
  // The literal "a\x01" "b" is split because a hex escape would otherwise take the b as another
  // digit.
  const Case cases[] = {
      {"", {}},
      {" \t\r\n\v\f", {}},
      {"go", {"go"}},
      {"  time   100  ", {"time", "100"}},
      {"a b\tc\rd\ne\vf\fg", {"a", "b", "c", "d", "e", "f", "g"}},
      // A NUL, other control characters and bytes above ASCII are parts of words.
      {"e2\0e4 x"s, {"e2\0e4"s, "x"}},
      {"a\x01" "b \x7f \xa0", {"a\x01" "b", "\x7f", "\xa0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(allWords(c.line), c.words) << c.line;
}

TEST(Words, RestIsWhatFollowsWithoutLeadingBlanks) {
  Words w("position  startpos moves e2e4 ");
  EXPECT_EQ(w.next(), "position");
  // Both blanks after "position" are skipped but the one at the end stays. Asking for the rest
  // consumes no word: next() still returns "startpos".
  EXPECT_EQ(w.rest(), "startpos moves e2e4 ");
  EXPECT_EQ(w.next(), "startpos");
  EXPECT_EQ(w.next(), "moves");
  EXPECT_EQ(w.next(), "e2e4");
  EXPECT_EQ(w.rest(), "");
  EXPECT_EQ(w.next(), "");
  EXPECT_EQ(trimBlanks("\t id \"x y\" \r"), "id \"x y\"");
  EXPECT_EQ(trimBlanks(" \v "), "");
}

TEST(Numbers, OneGrammarTwoOverflowPolicies) {
  constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
  constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
  // The policies may differ only for well-formed numbers outside the 64-bit range. One above the
  // maximum, 9223372036854775808, reads as MAX under Clamp and is OutOfRange under Refuse. Too
  // many digits followed by an x are NotANumber under both, so the whole text has to be checked
  // before the range is reported.
  struct Case {
    const char* text;
    NumberRead clamp;  // the result with Overflow::Clamp
    int64_t clamped;   // its value when Ok
    NumberRead refuse;  // the result with Overflow::Refuse (same value when Ok)
  };
  using R = NumberRead;
  const Case cases[] = {
      {"0", R::Ok, 0, R::Ok},
      {"-0", R::Ok, 0, R::Ok},
      {"007", R::Ok, 7, R::Ok},
      {"-2147483649", R::Ok, -2147483649LL, R::Ok},
      {"9223372036854775807", R::Ok, MAX, R::Ok},
      {"-9223372036854775808", R::Ok, MIN, R::Ok},
      {"9223372036854775808", R::Ok, MAX, R::OutOfRange},
      {"-9223372036854775809", R::Ok, MIN, R::OutOfRange},
      {"99999999999999999999999999", R::Ok, MAX, R::OutOfRange},
      {"", R::NotANumber, 0, R::NotANumber},
      {"-", R::NotANumber, 0, R::NotANumber},
      {"+5", R::NotANumber, 0, R::NotANumber},
      {" 5", R::NotANumber, 0, R::NotANumber},
      {"5 ", R::NotANumber, 0, R::NotANumber},
      {"1.5", R::NotANumber, 0, R::NotANumber},
      {"0x10", R::NotANumber, 0, R::NotANumber},
      {"--1", R::NotANumber, 0, R::NotANumber},
      {"99999999999999999999x", R::NotANumber, 0, R::NotANumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker that no row expects as its value, so an unwanted write shows.
    int64_t v = 12345;
    EXPECT_EQ(readInteger(c.text, v, Overflow::Clamp), c.clamp);
    EXPECT_EQ(v, c.clamp == R::Ok ? c.clamped : 12345);  // written only when Ok
    // Set again because the Clamp call may have overwritten it.
    v = 12345;
    EXPECT_EQ(readInteger(c.text, v, Overflow::Refuse), c.refuse);
    EXPECT_EQ(v, c.refuse == R::Ok ? c.clamped : 12345);
  }
}

}  // namespace
}  // namespace orv
