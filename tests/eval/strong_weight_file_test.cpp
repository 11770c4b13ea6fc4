// The strong evaluation's weight file: the shipped file is the compiled-in
// defaults, a written file reads back to the same weights, and every fault
// refuses the whole file with the line that holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "eval/strong_weights.h"

namespace orv {
namespace {

std::string shippedText() {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/data/" + STRONG_WEIGHTS_FILE, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StrongWeightFile, TheShippedFileHoldsTheDefaults) {
  const std::string text = shippedText();
  ASSERT_FALSE(text.empty());
  StrongWeights w;
  std::string error;
  ASSERT_TRUE(parseStrongWeights(text, w, error)) << error;
  EXPECT_TRUE(w == StrongWeights::defaults());
}

TEST(StrongWeightFile, WrittenWeightsReadBack) {
  StrongWeights w = StrongWeights::defaults();
  for (int i = 0; i < STRONG_TERM_COUNT; ++i) w.w[static_cast<std::size_t>(i)] = {i - 150, 2 * i - 5000};
  StrongWeights back;
  std::string error;
  ASSERT_TRUE(parseStrongWeights(strongWeightsText(w, "remark\nover two lines"), back, error)) << error;
  EXPECT_TRUE(back == w);
}

TEST(StrongWeightFile, FaultsRefuseTheWholeFile) {
  const std::string good = strongWeightsText(StrongWeights::defaults());
  // The line number of the pawn's material in the written text.
  auto lineOf = [&](const std::string& name) {
    const std::size_t at = good.find("\n" + name + " ");
    int n = 2;
    for (std::size_t i = 0; i < at; ++i) n += good[i] == '\n';
    return n;
  };
  const int pawn = lineOf("MATERIAL_PAWN");
  auto replaced = [&](const std::string& line) {
    std::string t = good;
    const std::size_t at = t.find("\nMATERIAL_PAWN ") + 1;
    t.replace(at, t.find('\n', at) - at, line);
    return t;
  };
  const std::string where = "line " + std::to_string(pawn) + ": ";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {replaced("MATERIAL_PAWNS 85 110"), where + "unknown term MATERIAL_PAWNS"},
      {replaced("MATERIAL_PAWN 85"), where + "two values wanted for MATERIAL_PAWN"},
      {replaced("MATERIAL_PAWN 85 110 3"), where + "more than a name and two values"},
      {replaced("MATERIAL_PAWN 85 1.5"), where + "not an integer: 1.5"},
      {replaced("MATERIAL_PAWN +85 110"), where + "not an integer: +85"},
      {replaced("MATERIAL_PAWN 85 99999999999"), where + "not an integer: 99999999999"},
      {replaced("MATERIAL_PAWN 5001 110"), where + "MATERIAL_PAWN beyond 5000 in size: 5001"},
      {replaced("MATERIAL_PAWN -5001 110"), where + "MATERIAL_PAWN beyond 5000 in size: -5001"},
      {replaced("MATERIAL_PAWN 85\x01 110"), where + "a control byte"},
      {replaced("MATERIAL_PAWN 85 \xc3\xa9"), where + "a byte outside ASCII"},
      {replaced(std::string("MATERIAL_PAWN 85 110\0", 21)), where + "a NUL byte"},
      {replaced("MATERIAL_PAWN 85 110" + std::string(200, ' ')), where + "longer than 200 bytes"},
      {replaced("# gone"), "no value for MATERIAL_PAWN"},
      {good + "TEMPO 1 1\n", "line " + std::to_string(lineOf("TEMPO") + 1) + ": TEMPO again (first on line " +
                                 std::to_string(lineOf("TEMPO")) + ")"},
  };
  for (const Case& c : cases) {
    StrongWeights w = StrongWeights::defaults();
    w.w[0] = {1, 2};
    const StrongWeights before = w;
    std::string error;
    EXPECT_FALSE(parseStrongWeights(c.text, w, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(w == before) << c.error;
  }
}

}  // namespace
}  // namespace orv
