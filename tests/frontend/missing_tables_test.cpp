// The engine and the tools pointed at a directory without move tables: each
// must say so and end with status 1, never crash, and the engine must not
// take a single line of input. (Without --data they would find the build's
// own tables; data_search_test.cpp covers the search itself.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "util/paths.h"

namespace orv::test {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Texts that make xboard drop the engine, and lines it would take as a move.
void expectNothingXboardMisreads(const ProgramRun& run) {
  for (const std::string& text : {run.out, run.err})
    for (const char* bad : {"not found", "No such file", "Permission denied"})
      EXPECT_EQ(text.find(bad), std::string::npos) << text;
  // xboard reads stderr from the same pipe as stdout.
  for (const std::string& text : {run.out, run.err})
    for (const auto& l : linesOf(text)) EXPECT_NE(l.rfind("move", 0), 0u) << l;
}

TEST(MissingTables, EngineTellsTheUserAndStopsBeforeReadingInput) {
  const std::string input = "xboard\nprotover 2\nnew\ne2e4\nquit\n";
  const ProgramRun run = runInEmptyDirectory(std::string(ORV_BINARY_DIR) + "/orv", {"--data", "."}, input);
  ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.unreadInput, input);

  const std::vector<std::string> out = linesOf(run.out);
  ASSERT_FALSE(out.empty());
  // The loader's lines come first; the last line is the one for the dialog,
  // naming the directory the engine looked in.
  const std::string tell = "tellusererror Orv cannot read its move tables in " +
                           run.dir;
  EXPECT_EQ(out.back(), tell);
  EXPECT_EQ(std::count(out.begin(), out.end(), tell), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "ERROR: could not read wqmoves.bin"), 1);
  for (const auto& l : out) EXPECT_EQ(l.find("started succesfully"), std::string::npos) << l;
  expectNothingXboardMisreads(run);
}

TEST(MissingTables, ToolsRefuseWithAClearMessage) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"orv-perft", {"--data", ".", "3"}},
      {"orv-perft", {"--divide", "--data", ".", "2", "4k3/8/8/8/8/8/8/4K2R", "w", "K", "-", "0", "1"}},
      {"orv-bench", {"--data", ".", "2"}},
      {"orv-bench", {"--data", ".", "--epd", "/dev/null"}},
      // The tables are looked at before the Polyglot file (which is absent too).
      {"orv-book", {"--data", ".", "book.bin", "out.bin"}},
      {"orv-book", {"book.bin", "out.bin", "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    const ProgramRun run = runInEmptyDirectory(std::string(ORV_BINARY_DIR) + "/" + c.tool, c.args, "");
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, 1);
    const std::string expected = std::string(c.tool) + ": cannot read the move tables in " +
                                 run.dir + ";";
    bool found = false;
    for (const auto& l : linesOf(run.err)) found = found || l.rfind(expected, 0) == 0;
    EXPECT_TRUE(found) << run.err;
    EXPECT_EQ(run.out.find("Nodes searched"), std::string::npos) << run.out;
    expectNothingXboardMisreads(run);
  }
}

TEST(MissingTables, DirectoryShownAbsolute) {
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(absoluteDirectory("."), here);
  EXPECT_EQ(absoluteDirectory(""), here);
  EXPECT_EQ(absoluteDirectory("./"), here);
  EXPECT_EQ(absoluteDirectory("/tmp/x/../y/"), "/tmp/y");
  EXPECT_EQ(absoluteDirectory("/"), "/");
  EXPECT_EQ(absoluteDirectory("sub/dir"), here + "/sub/dir");
}

}  // namespace
}  // namespace orv::test
