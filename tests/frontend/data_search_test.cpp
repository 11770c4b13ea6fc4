// Where the engine and the tools find their data: the working directory,
// then ORV_DATA, then the directory that belongs to the program; --data
// replaces the list. And how every program answers its command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "frontend/data_dir.h"
#include "support/engine_process.h"
#include "util/output.h"
#include "util/progress.h"

namespace fs = std::filesystem;

namespace orv::test {
namespace {

const char* const TABLES[] = {"wqmoves.bin", "bqmoves.bin", "wrmoves.bin", "brmoves.bin", "wnmoves.bin",
                              "bnmoves.bin", "wbmoves.bin", "bbmoves.bin", "wkmoves.bin", "bkmoves.bin"};
const std::string SETTINGS_MESSAGE =
    "Error in settings file. Please correct or delete file to use standard values.";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool hasLine(const std::string& text, const std::string& line) {
  const auto lines = linesOf(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A scratch directory tree, removed at the end of the test.
struct Scratch {
  fs::path root;
  Scratch() {
    char tmpl[] = "/tmp/orv-data-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    root = fs::canonical(tmpl);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string dir(const std::string& name) const {
    fs::create_directories(root / name);
    return (root / name).string();
  }
  // A directory holding the ten good tables.
  std::string goodTables(const std::string& name) const {
    const std::string d = dir(name);
    for (const char* f : TABLES) fs::copy_file(fs::path(ORV_RUN_DIR) / f, fs::path(d) / f);
    return d;
  }
  // A directory holding one damaged table file: it claims the search.
  std::string badTables(const std::string& name) const {
    const std::string d = dir(name);
    std::ofstream(fs::path(d) / "wqmoves.bin") << "not a move table";
    return d;
  }
};

std::string binary(const std::string& name) { return std::string(ORV_BINARY_DIR) + "/" + name; }

// --- the list of places, as a pure function ---

TEST(DataPlaces, OrderAndRepeats) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    const char* name;
    std::string option;
    const char* orvData;
    std::string executable;
    std::vector<std::string> dirs;
  };
  const Case cases[] = {
      {"working directory, ORV_DATA, then beside the program", "", "/opt/orv-data", "/usr/local/bin/orv",
       {cwd, "/opt/orv-data", "/usr/local/bin/run", "/usr/local/share/orv", "/usr/local/share/games/orv"}},
      {"games layout", "", nullptr, "/usr/games/orv",
       {cwd, "/usr/games/run", "/usr/share/orv", "/usr/share/games/orv"}},
      {"empty ORV_DATA is unset", "", "", "/b/orv", {cwd, "/b/run", "/share/orv", "/share/games/orv"}},
      {"relative ORV_DATA from the working directory", "", "data", "",
       {cwd, (fs::path(cwd) / "data").string()}},
      {"a place named twice is looked in once", "", ".", "/b/orv",
       {cwd, "/b/run", "/share/orv", "/share/games/orv"}},
      {"--data replaces the list", "/x/y/", "/opt/orv-data", "/usr/bin/orv", {"/x/y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto places = dataPlaces(c.option, c.orvData, c.executable);
    std::vector<std::string> dirs;
    for (const auto& p : places) dirs.push_back(p.dir);
    EXPECT_EQ(dirs, c.dirs);
  }
  EXPECT_EQ(describePlaces(dataPlaces("", "/d", "/p/bin/orv")),
            cwd + " (working directory), /d (ORV_DATA), /p/bin/run, /p/share/orv, /p/share/games/orv");
  EXPECT_EQ(describePlaces(dataPlaces("/only", "/d", "/p/bin/orv")), "/only");
}

TEST(DataPlaces, TablesSettingsAndBookAreTakenFromTheFirstPlaceThatHasThem) {
  Scratch s;
  const std::string empty = s.dir("empty"), bad = s.badTables("bad"), good = s.goodTables("good");
  std::ofstream(fs::path(good) / "settings.ini") << "hashsize=1000\n";
  std::ofstream(fs::path(good) / "book.bin") << "x";
  const std::vector<DataPlace> emptyThenGood = {{empty, "working directory"}, {good, ""}};

  DataFiles d = locateData(emptyThenGood);
  EXPECT_TRUE(d.tablesFound);
  EXPECT_EQ(d.tableDir, good);
  // The process's working directory (the build's run directory) has its own
  // settings.ini, which comes first.
  EXPECT_EQ(d.settingsFile, fs::exists("settings.ini") ? "./settings.ini" : good + "/settings.ini");
  EXPECT_EQ(d.tablePlacesText(), good);
  EXPECT_EQ(d.findFile("./book.bin"), good + "/book.bin");
  EXPECT_EQ(d.findFile("book.bin"), good + "/book.bin");
  EXPECT_EQ(d.findFile("/elsewhere/book.bin"), "/elsewhere/book.bin");  // absolute: as named
  EXPECT_EQ(d.findFile("./missing.bin"), "./missing.bin");

  // A damaged set is the one meant: it is reported, not passed over.
  d = locateData({{bad, "working directory"}, {good, ""}});
  EXPECT_TRUE(d.tablesFound);
  EXPECT_EQ(d.tableDir, bad);
  EXPECT_EQ(d.settingsFile, "./settings.ini");

  // Nowhere: the first place is loaded (and reported), every place is named.
  d = locateData({{empty, "working directory"}, {s.dir("none"), "ORV_DATA"}});
  EXPECT_FALSE(d.tablesFound);
  EXPECT_EQ(d.tableDir, empty);
  EXPECT_EQ(d.tablePlacesText(), empty + " (working directory), " + s.root.string() + "/none (ORV_DATA)");
  EXPECT_EQ(d.settingsFile, "./settings.ini");
}

TEST(DataPlaces, BookSoughtOnlyWhenSwitchedOn) {
  Scratch s;
  const std::string good = s.goodTables("good");
  std::ofstream(fs::path(good) / "only-here.bin") << "x";
  const DataFiles d = locateData({{s.dir("empty"), "working directory"}, {good, ""}});
  Settings conf;
  conf.book = "./only-here.bin";
  EXPECT_EQ(bookFileFor(conf, d), good + "/only-here.bin");
  conf.useBook = false;
  EXPECT_EQ(bookFileFor(conf, d), "./only-here.bin");

  // Nowhere: the name stays (the loader reports it) and stderr names the places.
  conf.useBook = true;
  conf.book = "./nowhere.bin";
  std::ostringstream out, err;
  setOutputStreams(&out, &err);
  const std::string chosen = bookFileFor(conf, d);
  setOutputStreams(nullptr, nullptr);
  EXPECT_EQ(chosen, "./nowhere.bin");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "opening book ./nowhere.bin: looked in " + describePlaces(d.places) + "\n");
}

// --- the real engine, started in various places ---

TEST(DataSearch, EngineLooksInOrder) {
  Scratch s;
  const std::string good = s.goodTables("good"), bad = s.badTables("bad");
  const std::string input = "new\ne2e4\nquit\n";
  struct Case {
    const char* name;
    std::string cwd;                 // the working directory
    std::vector<std::string> env;    // ORV_DATA set or removed
    std::vector<std::string> args;
    std::string refusedIn;           // empty: the engine plays
    bool settingsMessage;            // when it plays
    bool book = true;                // the run directory's book is found
  };
  const std::string empty = s.dir("empty");
  const Case cases[] = {
      {"working directory before ORV_DATA", s.badTables("cwd-bad"), {"ORV_DATA=" + good}, {},
       s.root.string() + "/cwd-bad", false},
      {"tables in the working directory: its settings.ini or the message", s.goodTables("cwd-good"),
       {"ORV_DATA=" + bad}, {}, "", true},
      {"ORV_DATA before the program's own data", empty, {"ORV_DATA=" + bad}, {}, bad, false},
      {"ORV_DATA without tables is passed over", empty, {"ORV_DATA=" + s.dir("no-tables")}, {}, "", false},
      {"the program's own data, with its settings.ini", empty, {"ORV_DATA"}, {}, "", false},
      {"--data before the working directory", s.goodTables("cwd-good2"), {"ORV_DATA"}, {"--data", bad}, bad,
       false},
      // (the book is sought in the working directory and DIR only)
      {"--data instead of ORV_DATA", empty, {"ORV_DATA=" + bad}, {"--data", good}, "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = runInDirectory(c.cwd, binary("orv"), c.args, input, c.env);
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    if (!c.refusedIn.empty()) {
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(linesOf(run.out).back(), "tellusererror Orv cannot read its move tables in " + c.refusedIn);
      EXPECT_EQ(run.unreadInput, input);
      continue;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(hasLine(run.out, "Orv v1.06 started succesfully")) << run.out;
    EXPECT_NE(run.out.find("\nmove "), std::string::npos) << run.out;
    EXPECT_EQ(hasLine(run.out, SETTINGS_MESSAGE), c.settingsMessage) << run.out;
    // The build's book is found wherever the tables came from.
    EXPECT_EQ(hasLine(run.out, "reading bookfile: " + std::string(ORV_RUN_DIR) + "/book64d104.bin...done."),
              c.book)
        << run.out;
  }
}

// What stands under the book's name in the working directory is the book
// meant, even when it is no file: a directory there is reported as one,
// not passed over for the program's own book.
TEST(DataSearch, ABookNameThatIsADirectoryIsReported) {
  Scratch s;
  const std::string cwd = s.dir("elsewhere");
  s.dir("elsewhere/book64d104.bin");
  const ProgramRun run = runInDirectory(cwd, binary("orv"), {}, "new\ne2e4\nquit\n", {"ORV_DATA"});
  ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(hasLine(run.out, "reading bookfile: ./book64d104.bin...ERROR: Could not read./book64d104.bin"))
      << run.out;
  EXPECT_TRUE(hasLine(run.err, "opening book: ./book64d104.bin is a directory, not a book file")) << run.err;
  EXPECT_NE(run.out.find("\nmove "), std::string::npos) << run.out;  // it plays on without a book
}

TEST(DataSearch, ProgramsFindTheDataBesideThemselves) {
  // A copy of the engine in a tree of its own: the data is found from the
  // executable's location, whatever the layout and wherever it is started.
  struct Case {
    const char* name;
    const char* binDir;
    const char* dataDir;  // null: no data anywhere
  };
  const Case cases[] = {
      {"build tree", "build", "build/run"},
      {"installed", "prefix/bin", "prefix/share/orv"},
      {"installed as a game", "prefix/games", "prefix/share/games/orv"},
      {"nothing anywhere", "bare/bin", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const fs::path bin = fs::path(s.dir(c.binDir)) / "orv";
    fs::copy_file(binary("orv"), bin);
    if (c.dataDir) s.goodTables(c.dataDir);
    const std::string cwd = s.dir("elsewhere"), none = s.dir("none");
    const ProgramRun run = runInDirectory(cwd, bin.string(), {}, "new\ne2e4\nquit\n", {"ORV_DATA=" + none});
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    if (c.dataDir) {
      EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
      EXPECT_NE(run.out.find("\nmove "), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.exitStatus, 1);
    const std::string b = s.root.string() + "/bare";
    EXPECT_EQ(linesOf(run.out).back(), "tellusererror Orv cannot read its move tables in " + cwd +
                                           " (working directory), " + none + " (ORV_DATA), " + b + "/bin/run, " +
                                           b + "/share/orv, " + b + "/share/games/orv");
  }

  // A symbolic link to the binary (a PATH entry) leads to the binary's own data.
  Scratch s;
  const fs::path link = fs::path(s.dir("links")) / "orv-perft";
  fs::create_symlink(binary("orv-perft"), link);
  const ProgramRun run = runInDirectory(s.dir("elsewhere"), link.string(), {"2"}, "", {"ORV_DATA"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(hasLine(run.out, "Nodes searched: 400")) << run.out;
}

// --- command lines ---

TEST(CommandLine, EngineOptions) {
  using A = EngineOptions::Action;
  struct Case {
    std::vector<std::string> args;
    A action;
    bool ics;
    std::string dataDir;
  };
  const Case cases[] = {
      {{}, A::Play, false, ""},
      {{"-ics"}, A::Play, true, ""},
      {{"--data", "/d", "-ics"}, A::Play, true, "/d"},
      {{"--data=/d"}, A::Play, false, "/d"},
      {{"-h"}, A::Help, false, ""},
      {{"--version", "--help"}, A::Help, false, ""},
      {{"-v"}, A::Version, false, ""},
      {{"--data"}, A::Error, false, ""},
      {{"--data="}, A::Error, false, ""},
      {{"ics"}, A::Error, false, ""},
      {{"-ics", "--bogus"}, A::Error, true, ""},
      {{""}, A::Play, false, ""},
      {{"", "-ics", ""}, A::Play, true, ""},
      {{"", "--data", "/d"}, A::Play, false, "/d"},
      {{"--data", ""}, A::Error, false, ""},
  };
  for (const auto& c : cases) {
    const EngineOptions o = parseEngineArgs(c.args);
    EXPECT_EQ(o.action, c.action) << c.args.size();
    if (o.action == A::Error) {
      EXPECT_FALSE(o.error.empty());
      continue;
    }
    EXPECT_EQ(o.ics, c.ics);
    EXPECT_EQ(o.dataDir, c.dataDir);
  }
}

// A newcomer reading --help learns both protocols and how one is chosen,
// and where the book comes from.
TEST(CommandLine, HelpNamesBothProtocolsAndTheBooksPlace) {
  const std::string usage = engineUsage();
  for (const char* words : {"xboard", "UCI", "\"uci\"", "book"})
    EXPECT_NE(usage.find(words), std::string::npos) << words;
  // The manual page says the same.
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/dist/orv.6");
  const std::string manual{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(manual.empty());
  for (const char* words : {"UCI", "uci", "isready", "BookFile", "info string", "tellusererror"})
    EXPECT_NE(manual.find(words), std::string::npos) << words;
}

TEST(CommandLine, HelpVersionAndWrongArguments) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;          // 0: usage or version on stdout; 2: error and usage on stderr
    std::string first;   // the first line printed
  };
  const Case cases[] = {
      {"orv", {"--help"}, 0, "usage: orv [-ics] [--data DIR]"},
      {"orv", {"-h"}, 0, "usage: orv [-ics] [--data DIR]"},
      {"orv", {"--version"}, 0, "Orv v1.06"},
      {"orv", {"-v"}, 0, "Orv v1.06"},
      {"orv-perft", {"--help"}, 0, "usage: orv-perft [--divide] [--chess960] [--data DIR] DEPTH [FEN]"},
      {"orv-bench", {"-h"}, 0, "usage: orv-bench [--data DIR] [--threads N] [DEPTH]"},
      {"orv-book", {"--help"}, 0, "usage: orv-book [--data DIR] POLYGLOT_FILE OUT_FILE [TABLE_DIR]"},
      {"orv-tables", {"--help"}, 0, "usage: orv-tables [--data] DIR"},
      {"orv", {"--bogus"}, 2, "orv: unknown argument '--bogus'"},
      {"orv", {"-ics", "x"}, 2, "orv: unknown argument 'x'"},
      {"orv", {"--data"}, 2, "orv: --data needs a directory"},
      {"orv-perft", {}, 2, "orv-perft: no depth given"},
      {"orv-perft", {"deep"}, 2, "orv-perft: the depth must be a whole number from 1 to 20, not 'deep'"},
      {"orv-perft", {"0"}, 2, "orv-perft: the depth must be a whole number from 1 to 20, not '0'"},
      {"orv-perft", {"--data"}, 2, "orv-perft: --data needs a directory"},
      {"orv-bench", {"--frob"}, 2, "orv-bench: unknown argument '--frob'"},
      {"orv-bench", {"--depth", "x"}, 2, "orv-bench: the depth must be a positive whole number, not 'x'"},
      {"orv-bench", {"--epd"}, 2, "orv-bench: --epd needs a value"},
      {"orv-book", {"only-one"}, 2, "orv-book: expected 2 or 3 names, got 1"},
      {"orv-book", {"--frob", "a", "b"}, 2, "orv-book: unknown option '--frob'"},
      {"orv-tables", {}, 2, "orv-tables: no directory given"},
      {"orv-tables", {"a", "b"}, 2, "orv-tables: more than one directory given"},
      {"orv-selfplay", {"--help"}, 0,
       "usage: orv-selfplay --openings FILE --out FILE [--games N] [--nodes N | --depth D]"},
      {"orv-selfplay", {"--games", "0"}, 2,
       "orv-selfplay: the game count must be a whole number from 1 to 100000000, not '0'"},
      {"orv-selfplay", {"--out", "data.txt"}, 2, "orv-selfplay: --openings FILE is needed"},
      {"orv-selfplay", {"--openings"}, 2, "orv-selfplay: --openings needs a value"},
  };
  const std::string input = "new\nquit\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
    const ProgramRun run = runInEmptyDirectory(binary(c.program), c.args, input);
    // An error exit, not a crash.
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, c.status);
    const auto out = linesOf(c.status == 0 ? run.out : run.err);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], c.first);
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.out, "");  // nothing started: no table loading, no start line
      ASSERT_GE(out.size(), 2u);
      EXPECT_EQ(out[1].rfind(std::string("usage: ") + c.program + " ", 0), 0u) << out[1];
    }
    EXPECT_EQ(run.unreadInput, input);  // the engine never started reading
    for (const char* bad : {"not found", "No such file", "Permission denied"})
      EXPECT_EQ(run.err.find(bad), std::string::npos) << run.err;
    for (const auto& l : linesOf(run.err)) EXPECT_NE(l.rfind("move", 0), 0u) << l;
  }
}

// A tournament manager with an empty argument field starts the engine as
// `orv ''`: the empty word names nothing, and the engine plays in either
// protocol, with the arguments around it still heard.
TEST(CommandLine, EmptyArgumentsAreIgnored) {
  struct Case {
    std::vector<std::string> args;
    bool uci;
    bool ics;
  };
  const Case cases[] = {
      {{""}, false, false},
      {{"", "-ics", ""}, false, true},
      {{""}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.args.size()) + (c.uci ? " arguments, uci" : " arguments, xboard"));
    EngineProcess engine(std::string(), c.args);  // an empty settings file: the defaults
    std::vector<std::string> seen;
    if (c.uci) {
      for (const char* line : {"uci", "isready", "position startpos moves e2e4", "go depth 2"}) engine.send(line);
      EXPECT_TRUE(engine.readUntil([](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }, &seen));
      EXPECT_NE(std::find(seen.begin(), seen.end(), "uciok"), seen.end());
    } else {
      for (const char* line : {"xboard", "new", "sd 2", "e2e4"}) engine.send(line);
      EXPECT_TRUE(engine.readUntil([](const std::string& l) { return l.rfind("move ", 0) == 0; }, &seen));
      EXPECT_EQ(std::find(seen.begin(), seen.end(), "tellics resume") != seen.end(), c.ics);
    }
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
    EXPECT_EQ(engine.errorText(), "");
  }
}

TEST(CommandLine, MissingFileNamesThePath) {
  const ProgramRun run = runInEmptyDirectory(binary("orv-bench"), {"--epd", "no-such-suite.epd"}, "");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "orv-bench: cannot open the EPD file no-such-suite.epd\n");
}

// A suite that is no file, or holds nothing to search, tests nothing: a
// clear message and a failure, never "Solved: 0/0".
TEST(CommandLine, EpdSuiteWithNothingToSearchFails) {
  Scratch s;
  const std::string dir = s.dir("suite");
  const std::string empty = (s.root / "empty.epd").string();
  std::ofstream(empty) << "# remarks only\n\n";
  const std::string bad = (s.root / "bad.epd").string();
  std::ofstream(bad) << "not an epd line\n";
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {dir, "orv-bench: " + dir + " is a directory, not an EPD file"},
      {empty, "orv-bench: the EPD file " + empty + " holds no position to search"},
      {bad, "orv-bench: the EPD file " + bad + " holds no position to search"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramRun run = runInDirectory(s.root.string(), binary("orv-bench"), {"--epd", c.file, "--depth", "1"}, "");
    ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(hasLine(run.err, c.message)) << run.err;
    EXPECT_EQ(run.out.find("Solved:"), std::string::npos) << run.out;
  }
}

// --- progress on stderr ---

TEST(Progress, OnlyOnATerminal) {
  // Through pipes (a GUI, a log) long work says nothing on stderr.
  const ProgramRun perft = runInEmptyDirectory(binary("orv-perft"), {"--divide", "2"}, "");
  ASSERT_TRUE(perft.exited);
  EXPECT_EQ(perft.exitStatus, 0);
  EXPECT_EQ(perft.err, "");
  EXPECT_TRUE(hasLine(perft.out, "e2e4: 20"));

  // On a terminal the line is redrawn in place and removed at the end.
  std::ostringstream out, err;
  setOutputStreams(&out, &err);
  {
    Progress shown(true);
    shown.show("positions done 1/2");
    shown.show("positions done 2/2");
  }
  {
    Progress hidden(false);
    hidden.show("positions done 1/2");
  }
  setOutputStreams(nullptr, nullptr);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "\rpositions done 1/2\x1b[K\rpositions done 2/2\x1b[K\r\x1b[K");
}

}  // namespace
}  // namespace orv::test
