// Hostile data files at start, through the real engine binary: a named pipe
// (or a link that cannot be followed) in place of settings.ini, the book or
// weights-tuned.txt, a settings key in the wrong letter case, and tuned
// weights in the working directory when --data names another. Each gets
// one clear line and the engine starts; none may hold it up, and no message
// has the words xboard takes for an engine that failed to start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "eval/weight_file.h"
#include "eval/weights.h"
#include "support/engine_process.h"

namespace fs = std::filesystem;

namespace orv::test {
namespace {

const std::string ENGINE = std::string(ORV_BINARY_DIR) + "/orv";
const char* const TABLE_FILES[] = {"wqmoves.bin", "bqmoves.bin", "wrmoves.bin", "brmoves.bin", "wnmoves.bin",
                                   "bnmoves.bin", "wbmoves.bin", "bbmoves.bin", "wkmoves.bin", "bkmoves.bin"};

// A fresh directory holding the move tables, removed afterwards.
struct TableDir {
  std::string path;
  TableDir() {
    char tmpl[] = "/tmp/orv-datafiles-XXXXXX";
    path = mkdtemp(tmpl);
    for (const char* f : TABLE_FILES) fs::copy_file(fs::path(ORV_RUN_DIR) / f, fs::path(path) / f);
  }
  ~TableDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
  void fifo(const std::string& name) const { ASSERT_EQ(mkfifo(file(name).c_str(), 0644), 0); }
  // A link to itself: something stands under the name, but it cannot be opened.
  void loop(const std::string& name) const { fs::create_symlink(name, file(name)); }
};

const std::string XBOARD = "xboard\nprotover 2\nquit\n";
const std::string UCI = "uci\nquit\n";

// No stderr text may look like a failed start or a move to xboard.
void expectSafeForXboard(const std::string& err) {
  for (const char* bad : {"No such file", "not found", "Permission denied"})
    EXPECT_EQ(err.find(bad), std::string::npos) << err;
  EXPECT_FALSE(std::regex_search(err, std::regex("(^|\n)move "))) << err;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A named pipe where a data file belongs is refused at once (before, the
// start waited for a writer for ever), in both protocols.
TEST(DataFiles, NamedPipesAreRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    const char* settings;  // null: none (the pipe may be settings.ini itself)
    std::string stdoutText;
    std::string stderrPattern;
  };
  const Case cases[] = {
      {"settings.ini", nullptr, "Error in settings file. Please correct or delete file to use standard values.",
       R"(\./settings\.ini is a named pipe, not a regular file)"},
      {"weights-tuned.txt", "useBook=false\n", "",
       R"(tuned weights passed over: /.*/weights-tuned\.txt is a named pipe, not a regular file; playing with the original weights)"},
      {"book64d104.bin", "useBook=true\n", "", R"(\./book64d104\.bin is a named pipe, not a regular file)"},
      {"strong-weights.txt", "useBook=false\n", "",
       R"(strong evaluation weights passed over: /.*/strong-weights\.txt is a named pipe, not a regular file; playing with the built-in ones)"},
  };
  for (const Case& c : cases) {
    for (const std::string* input : {&XBOARD, &UCI}) {
      SCOPED_TRACE(std::string(c.name) + (input == &UCI ? " (UCI)" : " (xboard)"));
      TableDir dir;
      if (c.settings) dir.write("settings.ini", c.settings);
      dir.fifo(c.name);
      const ProgramRun run = runInDirectory(dir.path, ENGINE, {}, *input, {"ORV_DATA"}, 10000);
      ASSERT_TRUE(run.exited) << "the start waited on the pipe";
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_TRUE(std::regex_search(run.err, std::regex(c.stderrPattern))) << run.err;
      EXPECT_TRUE(has(run.out, input == &UCI ? "uciok" : "feature ")) << run.out;
      if (!c.stdoutText.empty()) {
        EXPECT_TRUE(has(run.out, c.stdoutText)) << run.out;
      }
      expectSafeForXboard(run.err);
    }
  }
}

// strong-weights.txt beside the move tables sets the strong evaluation's
// weights; a damaged one is named on standard error and the built-in ones
// play (the eval command's score shows which).
TEST(DataFiles, StrongWeightsAreReadOrRefused) {
  const std::string input = "uci\nposition startpos\neval\nisready\nquit\n";
  auto lastScore = [](const std::string& out) {
    const std::string mark = "info string evaluation ";
    const std::size_t at = out.rfind(mark);
    return at == std::string::npos ? std::string() : out.substr(at + mark.size(), out.find(' ', at + mark.size()) - at - mark.size());
  };
  std::string shipped;
  {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/data/strong-weights.txt");
    shipped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_NE(shipped.find("\nTEMPO 15 5\n"), std::string::npos);
  std::string bigTempo = shipped;
  bigTempo.replace(bigTempo.find("\nTEMPO 15 5\n"), 13, "\nTEMPO 115 5\n");
  std::string damaged = shipped;
  damaged.replace(damaged.find("\nTEMPO 15 5\n"), 13, "\nTEMPO 15\n");
  struct Case {
    const std::string* file;  // null: none
    const char* score;        // the start position's, for White to move
    std::string err;
  };
  const Case cases[] = {
      {nullptr, "15", ""},
      {&shipped, "15", ""},
      {&bigTempo, "115", ""},
      {&damaged, "15", "strong evaluation weights refused: .*/strong-weights\\.txt line [0-9]+: two values wanted for TEMPO; playing with the built-in ones\n"},
  };
  for (const Case& c : cases) {
    TableDir dir;
    dir.write("settings.ini", "useBook=false\n");
    if (c.file) dir.write("strong-weights.txt", *c.file);
    const ProgramRun run = runInDirectory(dir.path, ENGINE, {}, input, {"ORV_DATA"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(lastScore(run.out), c.score) << run.out;
    if (c.err.empty()) EXPECT_EQ(run.err, "");
    else EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    expectSafeForXboard(run.err);
  }
}

// A line that writes a known key in another letter case, or with blanks
// before its '=', is skipped as before but no longer in silence; remarks
// and unrelated lines stay silent. The key it meant keeps its default.
TEST(DataFiles, MisspeltSettingsKeysAreNamed) {
  struct Case {
    std::string line;
    std::string warning;  // empty: no message
  };
  const std::string skipped = "./settings.ini line 2: line skipped: the key is written ";
  const std::string how = " in this letter case, with no blank before the =";
  const Case cases[] = {
      {"SEARCH=strong", skipped + "search=" + how},
      {"Search = strong", skipped + "search=" + how},
      {"  search=strong", skipped + "search=" + how},
      {"HashSize=1000", skipped + "hashsize=" + how},
      {"usebook=false", skipped + "useBook=" + how},
      {"# search=strong", ""},
      {"searching=strong", ""},
      {"a remark without an equals sign", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TableDir dir;
    dir.write("settings.ini", "# a remark\n" + c.line + "\n");
    const ProgramRun run = runInDirectory(dir.path, ENGINE, {}, UCI, {"ORV_DATA"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, c.warning.empty() ? "" : c.warning + "\n");
    // Skipped, so UCI's own default stands.
    EXPECT_TRUE(has(run.out, "option name Search type combo default strong")) << run.out;
    EXPECT_TRUE(has(run.out, "option name Hash type spin default 29 ")) << run.out;
    EXPECT_TRUE(has(run.out, "option name OwnBook type check default true")) << run.out;
    expectSafeForXboard(run.err);
  }
}

// With --data DIR the tuned weights come from beside DIR's move tables; a
// damaged weights-tuned.txt in the working directory is not read (before,
// it was, and refused, and DIR's good one never played).
TEST(DataFiles, DataDirectoryWeightsAreTheOnesRead) {
  TableDir cwd, data;
  EvalWeights tuned;
  tuned.TURN = 0.5f;
  data.write("weights-tuned.txt", weightsText(tuned, "good"));
  cwd.write("weights-tuned.txt", "TURN x\n");
  cwd.write("settings.ini", "useBook=false\n");
  const ProgramRun run = runInDirectory(cwd.path, ENGINE, {"--data", data.path},
                                        "uci\nsetoption name Weights value tuned\nquit\n", {"ORV_DATA"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(has(run.out, "no tuned weights were read")) << run.out;
}

// A weights-tuned.txt that stands there but cannot be read is said to be
// passed over, as settings.ini says it cannot be opened (before, it was
// passed over in silence as if missing), unless weights=original leaves
// it unused.
TEST(DataFiles, UnreadableWeightsAreNamed) {
  struct Case {
    const char* settings;
    bool root;  // the case can be made as root
    bool message;
    bool loop;  // a self-link; else a file no one may read
  };
  const Case cases[] = {
      {"useBook=false\n", true, true, true},
      {"useBook=false\nweights=tuned\nsearch=strong\n", true, true, true},
      {"useBook=false\nweights=original\n", true, false, true},
      {"useBook=false\n", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.loop ? " (self-link)" : " (mode 000)"));
    if (!c.root && geteuid() == 0) continue;  // root reads any file
    TableDir dir;
    dir.write("settings.ini", c.settings);
    if (c.loop) {
      dir.loop("weights-tuned.txt");
    } else {
      dir.write("weights-tuned.txt", weightsText(EvalWeights{}));
      fs::permissions(dir.file("weights-tuned.txt"), fs::perms::none);
    }
    const ProgramRun run = runInDirectory(dir.path, ENGINE, {}, XBOARD, {"ORV_DATA"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 0);
    if (c.message) {
      EXPECT_TRUE(std::regex_match(
          run.err, std::regex(R"(tuned weights passed over: /.*/weights-tuned\.txt cannot be read; playing with the original weights\n)")))
          << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    expectSafeForXboard(run.err);
  }
}

}  // namespace
}  // namespace orv::test
