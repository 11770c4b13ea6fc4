// The engine's settings in the xboard protocol: the features announced
// before the handshake's closing line (the GUI's Engine Settings dialog),
// the commands that set them ("option NAME=VALUE", "memory", "cores"), and
// "ping" and "setboard". Driven through the real binary.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "search/orv.h"
#include "support/engine_process.h"

namespace orv::test {
namespace {

const std::string QUIET = "useBook=false\n";
const std::string HANDSHAKE_END = "feature myname=\"Orv v1.06\" done=1";

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// The lines "protover 2" is answered with, up to the closing line.
std::vector<std::string> features(EngineProcess& engine) {
  engine.send("protover 2");
  std::vector<std::string> seen;
  EXPECT_TRUE(engine.readUntil([](const std::string& l) { return l == HANDSHAKE_END; }, &seen, 10000));
  std::vector<std::string> out;
  for (const auto& l : seen)
    if (startsWith(l, "feature ")) out.push_back(l);
  return out;
}

std::vector<std::string> expectedFeatures(const std::string& search, const std::string& weights, int contempt,
                                          int nullMove, int futility, int lmr) {
  auto combo = [](const std::string& name, const std::vector<std::string>& choices, const std::string& current) {
    std::string s = "feature option=\"" + name + " -combo";
    for (size_t i = 0; i < choices.size(); ++i) s += (i ? " /// " : " ") + (choices[i] == current ? "*" : std::string()) + choices[i];
    return s + "\"";
  };
  auto check = [](const std::string& name, int v) { return "feature option=\"" + name + " -check " + std::to_string(v) + "\""; };
  return {"feature ping=1 setboard=1 memory=1 smp=1",
          "feature variants=\"normal,fischerandom\"",
          combo("Search", {"classic", "strong"}, search),
          combo("Weights", {"auto", "original", "tuned"}, weights),
          "feature option=\"Contempt -spin " + std::to_string(contempt) + " -500 500\"",
          check("UseNullMove", nullMove),
          check("UseFutility", futility),
          check("UseLMR", lmr),
          HANDSHAKE_END};
}

TEST(XboardOptions, FeaturesShowTheSettingsInForce) {
  struct Case {
    std::optional<std::string> settings;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, expectedFeatures("classic", "auto", 75, 1, 1, 1)},
      {"search=strong\nweights=original\ncontempt=-0.3\nuseNullMove=false\nuseLMR=false\n",
       expectedFeatures("strong", "original", -30, 0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.value_or("no settings file"));
    EngineProcess engine(c.settings);
    engine.send("xboard");
    EXPECT_EQ(features(engine), c.expected);
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

TEST(XboardOptions, OptionCommandsSetWhatIsAnnounced) {
  // A second "protover" shows the values in force.
  EngineProcess engine(QUIET);
  engine.send("xboard");
  features(engine);
  for (const char* l : {"option Search=strong", "option Weights=tuned", "option Contempt=-120", "option UseNullMove=0",
                        "option UseFutility=0", "option UseLMR=0", "option Contempt=9999"})
    engine.send(l);
  EXPECT_EQ(features(engine), expectedFeatures("strong", "tuned", 500, 0, 0, 0));
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XboardOptions, RefusedValuesAreNamed) {
  struct Case {
    const char* line;
    const char* answer;
  };
  const Case cases[] = {
      {"option Search=fast", "Error (bad option value): Search needs classic or strong, not \"fast\""},
      {"option Weights=best", "Error (bad option value): Weights needs auto, original or tuned, not \"best\""},
      {"option Contempt=lots", "Error (bad option value): Contempt needs a whole number of centipawns, not \"lots\""},
      {"option UseLMR=true", "Error (bad option value): UseLMR needs 1 or 0, not \"true\""},
      {"option Ponder=1", "Error (unknown option): Ponder"},
      {"memory lots", "Error (bad memory size): not a whole number of MB: lots"},
      {"cores -", "Error (bad core count): not a whole number: -"},
  };
  EngineProcess engine(QUIET);
  engine.send("xboard");
  ASSERT_EQ(engine.readLine(10000), "Orv v1.06 started succesfully");
  for (const Case& c : cases) {
    engine.send(c.line);
    EXPECT_EQ(engine.readLine(10000), c.answer);
  }
  // Nothing changed.
  EXPECT_EQ(features(engine), expectedFeatures("classic", "auto", 75, 1, 1, 1));
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

// The first whole depth-`depth` thinking line of an analysis after 1. e4
// e5 2. Nf3, without its time: the search's own signature of what it did.
std::string analysisLine(const std::string& settings, const std::vector<std::string>& before, int depth) {
  EngineProcess engine(settings);
  engine.send("xboard");
  for (const auto& l : before) engine.send(l);
  for (const char* l : {"new", "force", "e2e4", "e7e5", "g1f3", "post", "analyze"}) engine.send(l);
  const std::string head = std::to_string(depth) + " ";
  std::string found;
  engine.readUntil(
      [&](const std::string& l) {
        // A line with "(k/n)" reports progress inside the iteration.
        if (!isThinkingLine(l) || !startsWith(l, head) || l.find('(') != std::string::npos) return false;
        std::istringstream words(l);
        std::string d, score, time;
        words >> d >> score >> time;
        std::string rest;
        std::getline(words, rest);
        found = d + " " + score + rest;
        return true;
      },
      nullptr, 30000);
  engine.send("exit");
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_FALSE(found.empty()) << "no depth " << depth << " line";
  return found;
}

TEST(XboardOptions, EachOptionPlaysAsItsSettingsKey) {
  // Each option, set from the GUI, searches exactly as the settings key
  // that means the same, and not as the default.
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::string settings;
  };
  const int64_t oneMb = 1024 * 1024;
  const Case cases[] = {
      {"strong search", {"option Search=strong"}, "search=strong\n"},
      {"strong search, original weights", {"option Search=strong", "option Weights=original"},
       "search=strong\nweights=original\n"},
      {"no null move", {"option UseNullMove=0"}, "useNullMove=false\n"},
      {"no late-move reductions", {"option UseLMR=0"}, "useLMR=false\n"},
      {"a 1 MB table", {"memory 1"}, "hashsize=" + std::to_string(Orv::hashsizeForBytes(oneMb)) + "\n"},
  };
  const int depth = 7;
  const std::string plain = analysisLine(QUIET, {}, depth);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string byOption = analysisLine(QUIET, c.commands, depth);
    EXPECT_EQ(byOption, analysisLine(QUIET + c.settings, {}, depth));
    EXPECT_NE(byOption, plain);
  }
}

// The threads of the engine process running in `dir`, or -1.
int threadsOfEngineIn(const std::string& dir) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  int threads = -1;
  while (dirent* e = readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const auto cwd = std::filesystem::read_symlink("/proc/" + pid + "/cwd", ec);
    if (ec || cwd != std::filesystem::path(dir)) continue;
    threads = 0;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
      (void)t;
      ++threads;
    }
    break;
  }
  closedir(proc);
  return threads;
}

TEST(XboardOptions, CoresSetTheSearchThreads) {
  // During an analysis: the front end, its reader, the search and one
  // helper per core beyond the first.
  auto threadsWhileAnalysing = [](const char* cores) {
    EngineProcess engine(QUIET);
    for (const char* l : {"xboard", "protover 2", cores, "new", "force", "post", "analyze"}) engine.send(l);
    EXPECT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, nullptr, 20000));
    const int threads = threadsOfEngineIn(engine.dir());
    engine.send("exit");
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
    return threads;
  };
  const int one = threadsWhileAnalysing("cores 1");
  ASSERT_GT(one, 0);
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "fewer than 3 hardware threads";
  EXPECT_EQ(threadsWhileAnalysing("cores 3"), one + 2);
}

TEST(XboardOptions, PingIsAnsweredAtOnceAlsoDuringAnalysis) {
  EngineProcess engine(QUIET);
  for (const char* l : {"xboard", "protover 2", "ping 1"}) engine.send(l);
  ASSERT_TRUE(engine.readUntil([](const std::string& l) { return l == "pong 1"; }, nullptr, 10000));
  for (const char* l : {"new", "force", "post", "analyze"}) engine.send(l);
  ASSERT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, nullptr, 20000));
  const auto sent = std::chrono::steady_clock::now();
  engine.send("ping 2");
  ASSERT_TRUE(engine.readUntil([](const std::string& l) { return l == "pong 2"; }, nullptr, 10000));
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count(),
            1000);
  // The analysis goes on: more thinking lines come.
  EXPECT_TRUE(engine.readUntil([](const std::string& l) { return isThinkingLine(l); }, nullptr, 20000));
  engine.send("exit");
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XboardOptions, PingDuringTheEnginesThinkFollowsItsMove) {
  // Every command before a ping is done when it is answered: while Orv
  // thinks on its move, the move comes first.
  EngineProcess engine(QUIET);
  for (const char* l : {"xboard", "protover 2", "new", "force", "e2e4", "black", "st 1", "go", "ping 5"})
    engine.send(l);
  std::vector<std::string> out;
  ASSERT_TRUE(engine.readUntil([](const std::string& l) { return l == "pong 5"; }, &out, 10000));
  bool moved = false;
  for (const auto& l : out) moved = moved || startsWith(l, "move ");
  EXPECT_TRUE(moved);
  engine.send("quit");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(XboardOptions, SetboardSetsThePositionUp) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string answer;  // the line the engine answers with
  };
  const Case cases[] = {
      {"White mates in one", {"new", "force", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go"}, "move a1a8"},
      {"Black mates in one", {"new", "force", "setboard 6k1/8/8/8/8/8/r4PPP/6K1 b - - 0 1", "go"}, "move a2a1"},
      // The engine plays Black; the opponent's move is played in the set-up position.
      {"the opponent moves first",
       {"new", "setboard 6k1/5ppp/8/8/8/8/r7/6K1 w - - 0 1", "g1f1"},
       "move "},
      {"refused", {"new", "setboard 8/8/8/8/8/8/8/8 w - - 0 1"}, "tellusererror Orv cannot play the position set up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess engine(QUIET);
    for (const char* l : {"xboard", "protover 2", "time 1000", "otim 1000"}) engine.send(l);
    for (const auto& l : c.lines) engine.send(l);
    const auto line = engine.readUntil(
        [](const std::string& l) { return startsWith(l, "move ") || startsWith(l, "tellusererror"); }, nullptr, 20000);
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(startsWith(*line, c.answer)) << *line;
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), 0);
  }
}

}  // namespace
}  // namespace orv::test
