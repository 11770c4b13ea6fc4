// The weight file's limits at their edges: the longest line and the largest
// file are read, one byte more is refused, and every control byte (DEL
// too) is refused wherever it stands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "eval/weight_file.h"

namespace orv {
namespace {

// The defaults as a file with `extra` after them.
std::string defaultsAnd(const std::string& extra) { return weightsText(EvalWeights{}) + extra; }

TEST(WeightFileLimits, LongestLineIsReadOneByteMoreIsRefused) {
  const std::string tooLong = "line 33: longer than " + std::to_string(WEIGHT_LINE_MAX) + " bytes";
  // A weight line padded with blanks before its value: "TURN", blanks, "0.5".
  auto turnLine = [](std::size_t length) { return "TURN" + std::string(length - 7, ' ') + "0.5"; };
  const std::string turnFile = weightsText(EvalWeights{});
  const std::size_t turn = turnFile.find("\nTURN ") + 1;
  const std::string before = turnFile.substr(0, turn), after = turnFile.substr(turnFile.find('\n', turn));
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // "" when the file is read
  };
  const Case cases[] = {
      {"remark of the longest length", defaultsAnd("#" + std::string(WEIGHT_LINE_MAX - 1, 'x') + "\n"), ""},
      {"remark one byte longer", defaultsAnd("#" + std::string(WEIGHT_LINE_MAX, 'x') + "\n"), tooLong.c_str()},
      {"last line of the longest length, no line end", defaultsAnd("#" + std::string(WEIGHT_LINE_MAX - 1, 'x')), ""},
      {"last line one byte longer, no line end", defaultsAnd("#" + std::string(WEIGHT_LINE_MAX, 'x')),
       tooLong.c_str()},
      {"blank line of the longest length", defaultsAnd(std::string(WEIGHT_LINE_MAX, ' ') + "\n"), ""},
      {"weight line of the longest length", before + turnLine(WEIGHT_LINE_MAX) + after, ""},
      {"weight line one byte longer", before + turnLine(WEIGHT_LINE_MAX + 1) + after, "line 30: longer than 200 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EvalWeights w;
    std::string error;
    EXPECT_EQ(parseWeights(c.text, w, error), c.reason[0] == '\0') << error;
    if (c.reason[0] != '\0') {
      EXPECT_EQ(error, c.reason);
    }
  }
  // The padded weight line is read for its value.
  EvalWeights w;
  std::string error;
  ASSERT_TRUE(parseWeights(before + turnLine(WEIGHT_LINE_MAX) + after, w, error)) << error;
  EXPECT_EQ(w.TURN, 0.5f);
}

// The size limit is the reader's: a file one byte over it is refused whole,
// even when its first WEIGHT_FILE_MAX bytes alone would be a good file.
TEST(WeightFileLimits, LargestFileIsReadOneByteMoreIsRefused) {
  const std::string good = weightsText(EvalWeights{});
  ASSERT_LT(good.size(), WEIGHT_FILE_MAX);
  const std::string largest = good + std::string(WEIGHT_FILE_MAX - good.size(), '\n');
  ASSERT_EQ(largest.size(), WEIGHT_FILE_MAX);
  const std::string tooLarge = "larger than " + std::to_string(WEIGHT_FILE_MAX) + " bytes";

  EvalWeights w;
  std::string error;
  EXPECT_TRUE(parseWeights(largest, w, error)) << error;
  EXPECT_FALSE(parseWeights(largest + "\n", w, error));
  EXPECT_EQ(error, tooLarge);

  const std::string path = std::filesystem::temp_directory_path() /
                           ("orv-weight-limits-" + std::to_string(getpid()) + ".txt");
  struct Case {
    const char* what;
    std::string text;
    WeightFileRead read;
    std::string error;
  };
  const Case cases[] = {
      {"the largest file", largest, WeightFileRead::Ok, ""},
      {"one byte larger", largest + "\n", WeightFileRead::Damaged, path + ": " + tooLarge},
      {"far larger", largest + std::string(3 * WEIGHT_FILE_MAX, '\n'), WeightFileRead::Damaged, path + ": " + tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    ASSERT_EQ(std::filesystem::file_size(path), c.text.size());
    EvalWeights got;
    got.TURN = 7.0f;
    std::string why;
    EXPECT_EQ(readWeightFile(path, got, why), c.read) << why;
    if (c.read == WeightFileRead::Ok) {
      EXPECT_EQ(got.TURN, EvalWeights{}.TURN);
    } else {
      EXPECT_EQ(why, c.error);
      EXPECT_EQ(got.TURN, 7.0f);
    }
  }
  std::filesystem::remove(path);
}

// Every byte below a blank but the tab, and DEL, is a control byte: refused
// in a weight line and in a remark alike; a carriage return only ends a line.
TEST(WeightFileLimits, EveryControlByteIsRefused) {
  EvalWeights w;
  std::string error;
  const std::string good = weightsText(EvalWeights{});
  const std::size_t turn = good.find("TURN 0.1\n");
  ASSERT_NE(turn, std::string::npos);
  for (int byte = 1; byte < 0x80; ++byte) {
    const char c = static_cast<char>(byte);
    if (!((byte < ' ' && c != '\t' && c != '\n') || byte == 0x7f)) continue;
    SCOPED_TRACE(byte);
    std::string inWeightLine = good;
    inWeightLine.insert(turn + 4, 1, c);  // "TURN" c " 0.1"
    EXPECT_FALSE(parseWeights(inWeightLine, w, error));
    EXPECT_EQ(error, "line 30: a control byte");
    EXPECT_FALSE(parseWeights(good + "# remark " + c + " more\n", w, error));
    EXPECT_EQ(error, "line 33: a control byte");
  }
  // A tab separates, a carriage return ends a line.
  std::string text = good;
  text.replace(turn, 8, "TURN\t0.25\r");
  ASSERT_TRUE(parseWeights(text, w, error)) << error;
  EXPECT_EQ(w.TURN, 0.25f);
}

}  // namespace
}  // namespace orv
