#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "frontend/settings_reader.h"
#include "util/output.h"

namespace orv {
namespace {

const std::string MESSAGE = "Error in settings file. Please correct or delete file to use standard values.\n";

struct Read {
  Settings conf;
  std::string out, err;
};

Read readFrom(const std::optional<std::string>& contents) {
  const std::string path = std::filesystem::temp_directory_path() /
                           ("orv-settings-" + std::to_string(getpid()) + ".ini");
  std::filesystem::remove(path);
  if (contents) std::ofstream(path) << *contents;
  std::ostringstream out, err;
  setOutputStreams(&out, &err);
  Read r{readSettings(path), "", ""};
  setOutputStreams(nullptr, nullptr);
  std::filesystem::remove(path);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(SettingsReader, ValuesAndFailures) {
  const Settings d;
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool failure;
    // expected members
    int32_t hashsize;
    float contempt;
    std::string book;
    bool useBook, useNullMove, useFutility, useLMR, postThinking;
    // Lines skipped that were meant as keys (other letter case, blanks
    // before the '='): each is named on standard error, reading goes on.
    int misspelt = 0;
  };
  const Case cases[] = {
      {"no file", std::nullopt, true, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      {"empty file", "", false, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      {"every key",
       "hashsize=1000\ncontempt=1.5e-1\nuseNullMove=false\nuseBook=False\npostThinking=no\n"
       "bookFile=my.bin\nuseFutility=FALSE\nuseLMR=TRUE\n",
       false, 1000, 0.15f, "my.bin", false, false, false, true, false},
      {"FALSE, yes and True", "useBook=FALSE\nuseNullMove=yes\nuseLMR=True\n", false, d.hashsize, d.contempt,
       d.book, false, false, true, true, true},
      {"remarks, blank lines, leading blanks and other case are ignored",
       "# remark\n\n hashsize=5\nHashsize=6\nuseBook = false\ncontempt=0.5\n", false, d.hashsize, 0.5f, d.book,
       true, true, true, true, true, 3},
      {"blanks and a carriage return around values", "bookFile=  book two.bin \t\r\ncontempt= 2 \r\n", false,
       d.hashsize, 2.0f, "book two.bin", true, true, true, true, true},
      {"second = ends the value", "bookFile=a=b\nhashsize=77=", false, 77, d.contempt, "a", true, true, true,
       true, true},
      {"last line of a key wins", "contempt=0.1\ncontempt=0.2\n", false, d.hashsize, 0.2f, d.book, true, true,
       true, true, true},
      {"negative contempt", "contempt=-0.5\n", false, d.hashsize, -0.5f, d.book, true, true, true, true, true},
      {"key alone stops reading", "contempt=0.5\nhashsize=\nuseBook=false\n", true, d.hashsize, 0.5f, d.book,
       true, true, true, true, true},
      {"key and blanks only", "hashsize=   \n", true, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      // Blanks name no book: the default stays and reading stops there.
      {"book name of blanks only", "useLMR=false\nbookFile=  \t \nuseBook=false\n", true, d.hashsize, d.contempt,
       d.book, true, true, true, false, true},
      {"bad int stops reading", "useLMR=false\nhashsize=12ab\nuseBook=false\n", true, d.hashsize, d.contempt,
       d.book, true, true, true, false, true},
      {"fractional int", "hashsize=1.5\n", true, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      {"bad float keeps the earlier value", "contempt=0.3\ncontempt=much\n", true, d.hashsize, 0.3f, d.book,
       true, true, true, true, true},
      {"not a finite number", "contempt=nan\n", true, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      {"zero hash", "hashsize=0\n", true, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      {"negative hash", "hashsize=-5\n", true, d.hashsize, d.contempt, d.book, true, true, true, true, true},
      {"hash too large", "hashsize=2147483647\n", true, d.hashsize, d.contempt, d.book, true, true, true, true,
       true},
      {"hash beyond 32 bits", "hashsize=99999999999\n", true, d.hashsize, d.contempt, d.book, true, true, true,
       true, true},
      {"largest hash", "hashsize=67108864\n", false, 67108864, d.contempt, d.book, true, true, true, true, true},
      {"remarks that hold a key are skipped", "# hashsize=5\n#useBook=false\n# contempt=\ncontempt=0.5\n", false,
       d.hashsize, 0.5f, d.book, true, true, true, true, true},
      {"bestMovesDepth is not a key", "bestMovesDepth=9\n", false, d.hashsize, d.contempt, d.book, true, true,
       true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = readFrom(c.file);
    EXPECT_EQ(r.out, c.failure ? MESSAGE : "");
    EXPECT_EQ(r.err.empty(), !c.failure && c.misspelt == 0) << r.err;
    int named = 0;
    for (std::size_t at = r.err.find("line skipped: the key is written "); at != std::string::npos;
         at = r.err.find("line skipped: the key is written ", at + 1))
      ++named;
    EXPECT_EQ(named, c.misspelt) << r.err;
    for (const char* bad : {"not found", "No such file", "Permission denied"})
      EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
    EXPECT_EQ(r.conf.hashsize, c.hashsize);
    EXPECT_EQ(r.conf.contempt, c.contempt);
    EXPECT_EQ(r.conf.book, c.book);
    EXPECT_EQ(r.conf.useBook, c.useBook);
    EXPECT_EQ(r.conf.useNullMove, c.useNullMove);
    EXPECT_EQ(r.conf.useFutility, c.useFutility);
    EXPECT_EQ(r.conf.useLMR, c.useLMR);
    EXPECT_EQ(r.conf.postThinking, c.postThinking);
    EXPECT_EQ(r.conf.bestMovesDepth, 4);
  }
}

// threads= takes 1 to 64. A count outside is refused like any bad line:
// the message, the count stays 1, the lines before keep their effect and
// reading stops. A good count changes nothing else, the table size least.
TEST(SettingsReader, Threads) {
  const Settings d;
  struct Case {
    const char* file;
    bool failure;
    int32_t threads;
    int32_t hashsize;
    float contempt;
    bool useLMR;
  };
  const Case cases[] = {
      {"threads=2\n", false, 2, d.hashsize, d.contempt, true},
      {"hashsize=1000\nthreads=2\ncontempt=0.5\n", false, 2, 1000, 0.5f, true},
      {"threads=1\n", false, 1, d.hashsize, d.contempt, true},
      {"threads=64\n", false, 64, d.hashsize, d.contempt, true},
      {"contempt=0.5\nthreads=65\nuseLMR=false\n", true, 1, d.hashsize, 0.5f, true},
      {"hashsize=1000\nthreads=0\nuseLMR=false\n", true, 1, 1000, d.contempt, true},
      {"threads=-2\n", true, 1, d.hashsize, d.contempt, true},
      {"threads=4\nthreads=99999999999\n", true, 4, d.hashsize, d.contempt, true},
      {"threads=two\n", true, 1, d.hashsize, d.contempt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Read r = readFrom(std::string(c.file));
    EXPECT_EQ(r.out, c.failure ? MESSAGE : "");
    EXPECT_EQ(r.err.empty(), !c.failure) << r.err;
    EXPECT_EQ(r.conf.threads, c.threads);
    EXPECT_EQ(r.conf.hashsize, c.hashsize);
    EXPECT_EQ(r.conf.contempt, c.contempt);
    EXPECT_EQ(r.conf.useLMR, c.useLMR);
  }
}

// weights= takes one of three exact names. Any other value is refused like
// any bad line: the message, the choice stays auto, reading stops.
TEST(SettingsReader, WeightsChoice) {
  struct Case {
    const char* file;
    bool failure;
    WeightsChoice choice;
    bool useLMR;
  };
  const Case cases[] = {
      {"weights=auto\n", false, WeightsChoice::Auto, true},
      {"weights=original\nuseLMR=false\n", false, WeightsChoice::Original, false},
      {"weights= tuned \r\n", false, WeightsChoice::Tuned, true},
      {"weights=tuned\nweights=original\n", false, WeightsChoice::Original, true},
      {"weights=Tuned\nuseLMR=false\n", true, WeightsChoice::Auto, true},
      {"weights=tuned\nweights=best\nuseLMR=false\n", true, WeightsChoice::Tuned, true},
      {"weights=\nuseLMR=false\n", true, WeightsChoice::Auto, true},
      {"# weights=tuned\n", false, WeightsChoice::Auto, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Read r = readFrom(std::string(c.file));
    EXPECT_EQ(r.out, c.failure ? MESSAGE : "");
    EXPECT_EQ(r.err.empty(), !c.failure) << r.err;
    EXPECT_EQ(r.conf.weightsChoice, c.choice);
    EXPECT_EQ(r.conf.useLMR, c.useLMR);
  }
}

// strongEval= takes modern or classic exactly; anything else is a bad line.
TEST(SettingsReader, StrongEval) {
  struct Case {
    const char* file;
    bool failure;
    EvaluatorKind kind;
    bool useLMR;
  };
  const Case cases[] = {
      {"strongEval=classic\nuseLMR=false\n", false, EvaluatorKind::Classic, false},
      {"strongEval=modern\n", false, EvaluatorKind::Strong, true},
      {"strongEval=classic\nstrongEval=modern\n", false, EvaluatorKind::Strong, true},
      {"strongEval=Classic\nuseLMR=false\n", true, EvaluatorKind::Strong, true},
      {"strongEval=strong\nuseLMR=false\n", true, EvaluatorKind::Strong, true},
      {"strongEval=\nuseLMR=false\n", true, EvaluatorKind::Strong, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Read r = readFrom(std::string(c.file));
    EXPECT_EQ(r.out, c.failure ? MESSAGE : "");
    EXPECT_EQ(r.err.empty(), !c.failure) << r.err;
    EXPECT_EQ(r.conf.strongEval, c.kind);
    EXPECT_EQ(r.conf.useLMR, c.useLMR);
  }
}

// The settings.ini that the build puts in its run directory and the install
// ships: the defaults, each key once under a remark line, read without any
// message. Changing a default means changing that file too.
TEST(SettingsReader, ShippedFileHoldsTheDefaults) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/dist/settings.ini");
  ASSERT_TRUE(in.is_open());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Read r = readFrom(text);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const Settings d;
  EXPECT_EQ(r.conf.hashsize, d.hashsize);
  EXPECT_EQ(r.conf.contempt, d.contempt);
  EXPECT_EQ(r.conf.book, d.book);
  EXPECT_EQ(r.conf.useBook, d.useBook);
  EXPECT_EQ(r.conf.useNullMove, d.useNullMove);
  EXPECT_EQ(r.conf.useFutility, d.useFutility);
  EXPECT_EQ(r.conf.useLMR, d.useLMR);
  EXPECT_EQ(r.conf.postThinking, d.postThinking);
  EXPECT_EQ(r.conf.weightsChoice, d.weightsChoice);
  EXPECT_EQ(r.conf.strongEval, d.strongEval);

  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) lines.push_back(l);
  for (const char* key : {"hashsize=", "contempt=", "bookFile=", "useBook=", "postThinking=", "useNullMove=",
                          "useFutility=", "useLMR=", "weights=", "strongEval="}) {
    SCOPED_TRACE(key);
    int count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(key, 0) != 0) continue;
      ++count;
      ASSERT_GT(i, 0u);
      EXPECT_EQ(lines[i - 1].rfind("# ", 0), 0u) << "no remark above " << lines[i];
    }
    EXPECT_EQ(count, 1);
  }

  // The keys are live: an edited value takes effect.
  std::string edited = text;
  edited.replace(edited.find("useBook=true"), 12, "useBook=false");
  EXPECT_FALSE(readFrom(edited).conf.useBook);
}

}  // namespace
}  // namespace orv
