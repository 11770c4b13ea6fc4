#include "eval/weight_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace orv {
namespace {

// The defaults as a file, the line of weight `name` replaced by `to` ("" drops it).
std::string defaultsWith(const std::string& name = "", const std::string& to = "") {
  const std::string text = weightsText(EvalWeights{});
  if (name.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.rfind(name + " ", 0) == 0) {
      if (!to.empty()) out += to + "\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

bool sameBits(const EvalWeights& a, const EvalWeights& b) {
  for (const WeightField& f : WEIGHT_FIELDS)
    if (std::bit_cast<uint32_t>(a.*f.member) != std::bit_cast<uint32_t>(b.*f.member)) return false;
  return true;
}

// The names are EvalWeights' own, each member once: a field left out of
// the table would never be read nor written.
TEST(WeightFile, EveryMemberHasOneName) {
  static_assert(sizeof(EvalWeights) == WEIGHT_COUNT * sizeof(float));
  EvalWeights w;
  for (std::size_t i = 0; i < WEIGHT_FIELDS.size(); ++i) w.*WEIGHT_FIELDS[i].member = static_cast<float>(i + 1);
  float raw[WEIGHT_COUNT];
  std::memcpy(raw, &w, sizeof raw);
  for (int i = 0; i < WEIGHT_COUNT; ++i) EXPECT_EQ(raw[i], static_cast<float>(i + 1)) << "member " << i;
}

// Any fault refuses the whole file, with the line and the reason, and the
// weights handed in stay as they were.
TEST(WeightFile, DamagedFilesAreRefusedWithTheirReason) {
  const std::string good = defaultsWith();
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown name", good + "KNIGHT_OUTPOST 0.3\n", "line 33: unknown weight KNIGHT_OUTPOST"},
      {"name in other case", defaultsWith("TURN", "turn 0.1"), "line 30: unknown weight turn"},
      {"repeated name", good + "TURN 0.2\n", "line 33: TURN again (first on line 30)"},
      {"missing name", defaultsWith("KINGS_MOBILITY"), "no value for KINGS_MOBILITY"},
      {"empty file", "", "no value for CASTLE"},
      {"remarks only", "# nothing\n\n", "no value for CASTLE"},
      {"name without a value", defaultsWith("RANK7", "RANK7"), "line 18: no value for RANK7"},
      {"name, value and more", defaultsWith("RANK7", "RANK7 0.3 0.4"), "line 18: more than a name and a value"},
      {"not a number", defaultsWith("RANK7", "RANK7 0.3x"), "line 18: not a number: 0.3x"},
      {"a comma for the point", defaultsWith("RANK7", "RANK7 0,3"), "line 18: not a number: 0,3"},
      {"plus sign", defaultsWith("RANK7", "RANK7 +0.3"), "line 18: not a number: +0.3"},
      {"not finite", defaultsWith("RANK7", "RANK7 inf"), "line 18: not a number: inf"},
      {"nan", defaultsWith("RANK7", "RANK7 nan"), "line 18: not a number: nan"},
      {"beyond float", defaultsWith("RANK7", "RANK7 1e39"), "line 18: not a number: 1e39"},
      {"out of range", defaultsWith("RANK7", "RANK7 -100.5"), "line 18: RANK7 beyond 100 in size: -100.5"},
      {"zero divisor", defaultsWith("THREATDIFF", "THREATDIFF 0"), "line 2: THREATDIFF divides and must be above 0: 0"},
      {"negative divisor", defaultsWith("CENTRECONTROL", "CENTRECONTROL -32"),
       "line 3: CENTRECONTROL divides and must be above 0: -32"},
      {"over-long line", good + "# " + std::string(WEIGHT_LINE_MAX, 'x') + "\n", "line 33: longer than 200 bytes"},
      {"NUL byte", defaultsWith("RANK7", std::string("RANK7 0.3\0", 10)), "line 18: a NUL byte"},
      {"control byte", defaultsWith("RANK7", "RANK7\v0.3"), "line 18: a control byte"},
      {"byte outside ASCII in a remark", "# \xc3\xa9t\xc3\xa9\n" + good, "line 1: a byte outside ASCII"},
      {"too large", good + std::string(WEIGHT_FILE_MAX, '\n'), "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EvalWeights w;
    w.TURN = 7.0f;
    const EvalWeights before = w;
    std::string error;
    EXPECT_FALSE(parseWeights(c.text, w, error));
    EXPECT_EQ(error, c.reason);
    EXPECT_TRUE(sameBits(w, before));
  }
}

// What the reader lets through: remarks anywhere, blanks and tabs, a
// carriage return at the end, any order, exponents, the bound itself.
TEST(WeightFile, AcceptsWhatAPersonWrites) {
  std::string text = "# a remark\n\t\n" + defaultsWith("TURN", "\t TURN\t-0.25   # tempo\r");
  const std::size_t rank = text.find("RANK7 0.3");
  ASSERT_NE(rank, std::string::npos);
  text.replace(rank, 9, "RANK7\t1e-1");
  const std::size_t bound = text.find("TRIPLE_PAWN 1.6");
  ASSERT_NE(bound, std::string::npos);
  text.replace(bound, 15, "TRIPLE_PAWN 100");
  EvalWeights w;
  std::string error;
  ASSERT_TRUE(parseWeights(text, w, error)) << error;
  EXPECT_EQ(w.TURN, -0.25f);
  EXPECT_EQ(w.RANK7, 0.1f);
  EXPECT_EQ(w.TRIPLE_PAWN, 100.0f);
  EXPECT_EQ(w.KINGSC, EvalWeights{}.KINGSC);
}

// Written and read back, every weight keeps its exact bits, awkward
// values (denormals, the largest below the bound, values with no short
// decimal form) included.
TEST(WeightFile, RoundTripKeepsEveryBit) {
  std::mt19937 gen(26);
  std::uniform_real_distribution<float> any(-100.0f, 100.0f);
  for (int round = 0; round < 50; ++round) {
    EvalWeights w;
    for (const WeightField& f : WEIGHT_FIELDS) {
      float v = any(gen);
      if (f.divisor) v = std::fabs(v) + 1e-3f;
      w.*f.member = v;
    }
    if (round == 0) {
      w.TURN = std::nextafter(100.0f, 0.0f);
      w.RANK7 = std::numeric_limits<float>::denorm_min();
      w.KINGSC = -0.0f;
      w.PAWNPUSH = 1.0f / 3.0f;
    }
    const std::string path = std::filesystem::temp_directory_path() /
                             ("orv-weights-" + std::to_string(getpid()) + ".txt");
    std::string error;
    ASSERT_TRUE(writeWeightFile(path, w, "round trip\nsecond remark", error)) << error;
    EvalWeights back;
    EXPECT_EQ(readWeightFile(path, back, error), WeightFileRead::Ok) << error;
    std::filesystem::remove(path);
    EXPECT_TRUE(sameBits(w, back)) << weightsText(w);
  }
}

// A file that cannot be opened is missing, not damaged; a damaged file's
// reason names the file and the line; neither message has the words a
// GUI takes for a missing engine.
TEST(WeightFile, MissingAndDamagedFilesAreToldApart) {
  const std::string path = std::filesystem::temp_directory_path() /
                           ("orv-weights-" + std::to_string(getpid()) + ".txt");
  std::filesystem::remove(path);
  EvalWeights w;
  std::string error;
  EXPECT_EQ(readWeightFile(path, w, error), WeightFileRead::Missing);
  EXPECT_EQ(error, "cannot open " + path);
  std::ofstream(path) << defaultsWith("TURN", "TURN x");
  EXPECT_EQ(readWeightFile(path, w, error), WeightFileRead::Damaged);
  EXPECT_EQ(error, path + " line 30: not a number: x");
  std::ofstream(path, std::ios::trunc) << "";
  EXPECT_EQ(readWeightFile(path, w, error), WeightFileRead::Damaged);
  EXPECT_EQ(error, path + ": no value for CASTLE");
  std::filesystem::remove(path);
  EXPECT_TRUE(sameBits(w, EvalWeights{}));
}

// The shipped file reads without fault and, until a fit replaces it, holds
// the original weights under a remark saying so.
TEST(WeightFile, ShippedFileReads) {
  const std::string path = std::string(ORV_SOURCE_DIR) + "/data/" + TUNED_WEIGHTS_FILE;
  EvalWeights w;
  std::string error;
  ASSERT_EQ(readWeightFile(path, w, error), WeightFileRead::Ok) << error;
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  ASSERT_EQ(first.rfind("# ", 0), 0u);
  if (first.find("Placeholder") != std::string::npos) {
    EXPECT_TRUE(sameBits(w, EvalWeights{}));
  }
  // The build's run directory has the same file.
  EvalWeights run;
  ASSERT_EQ(readWeightFile(std::string(ORV_RUN_DIR) + "/" + TUNED_WEIGHTS_FILE, run, error), WeightFileRead::Ok)
      << error;
  EXPECT_TRUE(sameBits(w, run));
}

}  // namespace
}  // namespace orv
