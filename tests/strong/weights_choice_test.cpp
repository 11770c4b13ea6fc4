// Which evaluation weights play: the choice (weights= and the UCI option
// Weights) against the search, the level and whether the tuned file was
// read; in the engine itself and through both protocols.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "eval/weight_file.h"
#include "search/orv.h"
#include "search/search_helpers.h"
#include "support/engine_process.h"

namespace orv {
namespace {

using test::EngineProcess;

// A tuned vector no one would mistake for the original: a large tempo.
EvalWeights tunedVector() {
  EvalWeights w;
  w.TURN = 3.0f;
  w.KINGSC = 2.0f;
  return w;
}

bool same(const EvalWeights& a, const EvalWeights& b) {
  for (const WeightField& f : WEIGHT_FIELDS)
    if (std::bit_cast<uint32_t>(a.*f.member) != std::bit_cast<uint32_t>(b.*f.member)) return false;
  return true;
}

// Every pair of search and choice, at full strength and at a weakened
// level, with and without a tuned file: the weights the search is given,
// and that run() hands them to the search.
TEST(WeightsChoice, EachSearchAndChoicePlaysItsWeights) {
  struct Case {
    SearchKind search;
    WeightsChoice choice;
    int level;
    bool tunedRead;
    bool tunedPlays;
  };
  constexpr auto C = SearchKind::Classic;
  constexpr auto S = SearchKind::Strong;
  constexpr auto A = WeightsChoice::Auto;
  constexpr auto O = WeightsChoice::Original;
  constexpr auto T = WeightsChoice::Tuned;
  const Case cases[] = {
      {C, A, FULL_STRENGTH, true, false}, {S, A, FULL_STRENGTH, true, true},
      {C, O, FULL_STRENGTH, true, false}, {S, O, FULL_STRENGTH, true, false},
      {C, T, FULL_STRENGTH, true, true},  {S, T, FULL_STRENGTH, true, true},
      {S, A, FIRST_STRONG_LEVEL - 1, true, false}, {S, T, FIRST_STRONG_LEVEL - 1, true, false},
      // A strong level plays the strong search's weights, whichever search is chosen.
      {C, A, FIRST_STRONG_LEVEL, true, true}, {S, O, FIRST_STRONG_LEVEL, true, false},
      {C, T, 0, true, false},             {S, A, FULL_STRENGTH, false, false},
      {S, T, FULL_STRENGTH, false, false}, {C, T, FULL_STRENGTH, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(searchKindName(c.search)) + " " + weightsChoiceName(c.choice) + " level " +
                 std::to_string(c.level) + (c.tunedRead ? " with" : " without") + " the file");
    Settings s = testing::quietSettings();
    s.searchKind = c.search;
    s.weightsChoice = c.choice;
    Orv e(s);
    if (c.tunedRead) e.tunedWeights = tunedVector();
    e.setStrengthLevel(c.level);
    const EvalWeights expected = c.tunedPlays ? tunedVector() : EvalWeights{};
    EXPECT_TRUE(same(e.weightsInUse(), expected));
    // Weights a caller gave the engine play unless the tuned ones do, and
    // come back once the tuned ones stop playing.
    EvalWeights own;
    own.KINGSC = 0.75f;
    own.TURN = 0.125f;
    e.weights = own;
    Chessboard& b = testing::boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    e.set(b, 2);
    e.run();
    ASSERT_TRUE(e.done.load());
    EXPECT_TRUE(same(e.weightsInUse(), c.tunedPlays ? tunedVector() : own));
    e.conf.weightsChoice = WeightsChoice::Original;
    e.set(b, 2);
    e.run();
    EXPECT_TRUE(same(e.weightsInUse(), own));
  }
}

// --- through the protocols -------------------------------------------------

const char* const TABLE_FILES[] = {"wqmoves.bin", "bqmoves.bin", "wrmoves.bin", "brmoves.bin", "wnmoves.bin",
                                   "bnmoves.bin", "wbmoves.bin", "bbmoves.bin", "wkmoves.bin", "bkmoves.bin"};

// A data directory for --data: the move tables and, when given, a weight file.
struct DataDir {
  std::string path;
  explicit DataDir(const std::optional<std::string>& weights) {
    char tmpl[] = "/tmp/orv-weights-data-XXXXXX";
    path = mkdtemp(tmpl);
    for (const char* f : TABLE_FILES)
      std::filesystem::copy_file(std::filesystem::path(ORV_RUN_DIR) / f, std::filesystem::path(path) / f);
    if (weights) std::ofstream(path + "/" + TUNED_WEIGHTS_FILE) << *weights;
  }
  ~DataDir() { std::filesystem::remove_all(path); }
};

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// The last score of a depth-2 search from the start position (centipawns
// as the protocol prints them), after the given options.
std::string uciScore(EngineProcess& p, const std::vector<std::string>& options) {
  for (const auto& o : options) p.send(o);
  // A new game each time: no table entry scored with other weights.
  p.send("ucinewgame");
  p.send("position startpos");
  p.send("go depth 2");
  std::string score;
  static const std::regex cp(" score cp (-?[0-9]+) ");
  std::smatch m;
  p.readUntil([&](const std::string& l) {
    if (startsWith(l, "info depth ") && std::regex_search(l, m, cp)) score = m[1];
    return startsWith(l, "bestmove ");
  });
  return score;
}

// UCI: the option offers the three names with the settings' choice as its
// default, refuses others, and changes the score exactly where the choice
// and the search say the tuned weights play.
TEST(WeightsChoice, UciOption) {
  const std::string tunedText = weightsText(tunedVector(), "test vector");
  DataDir data(tunedText);
  EngineProcess p(std::string("useBook=false\n"), {"--data", data.path});
  std::vector<std::string> seen;
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &seen));
  int found = 0;
  for (const auto& l : seen)
    if (startsWith(l, "option name Weights ")) {
      ++found;
      EXPECT_EQ(l, "option name Weights type combo default auto var auto var original var tuned");
    }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(p.errorText(), "");

  const std::string original = uciScore(p, {"setoption name Search value classic"});
  ASSERT_FALSE(original.empty());
  struct Case {
    std::vector<std::string> options;
    bool tuned;
  };
  const Case cases[] = {
      {{"setoption name Search value classic", "setoption name Weights value auto"}, false},
      {{"setoption name Search value classic", "setoption name Weights value tuned"}, true},
      {{"setoption name Search value classic", "setoption name Weights value original"}, false},
      {{"setoption name Search value strong", "setoption name Weights value original"}, false},
      {{"setoption name Search value strong", "setoption name Weights value auto"}, true},
  };
  // The weights are the classic evaluation's: the strong search reads them
  // over that evaluation, and its own ignores them.
  const std::string strongClassic = "setoption name StrongEval value classic";
  std::string classicOriginal = original, strongOriginal;
  {
    EngineProcess q(std::string("useBook=false\nsearch=strong\nstrongEval=classic\nweights=original\n"),
                    {"--data", data.path});
    q.send("uci");
    ASSERT_TRUE(q.readUntil([](const std::string& l) { return l == "uciok"; }));
    strongOriginal = uciScore(q, {});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + ", " + c.options[1]);
    const bool strong = c.options[0].find("strong") != std::string::npos;
    std::vector<std::string> options = c.options;
    if (strong) options.push_back(strongClassic);
    const std::string score = uciScore(p, options);
    const std::string& plain = strong ? strongOriginal : classicOriginal;
    if (c.tuned) {
      EXPECT_NE(score, plain);
    } else {
      EXPECT_EQ(score, plain);
    }
  }
  const std::string modern = uciScore(p, {"setoption name StrongEval value modern", "setoption name Weights value original"});
  EXPECT_EQ(uciScore(p, {"setoption name Weights value tuned"}), modern);
  p.send("setoption name StrongEval value best");
  EXPECT_EQ(p.readLine(), "info string option strongeval needs modern or classic, not \"best\"");
  p.send("setoption name Weights value best");
  EXPECT_EQ(p.readLine(), "info string option weights needs auto, original or tuned, not \"best\"");
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
}

// The score of the first whole depth-3 thinking line of an analysis after
// e2e4 (no clock decides when it comes; empty, and a failure naming every
// line, when there is none).
std::string xboardScore(const std::string& settings, const std::string& dataDir, std::string* err = nullptr) {
  EngineProcess p(settings, {"--data", dataDir});
  for (const char* l : {"xboard", "protover 2", "new", "force", "e2e4", "post", "analyze"}) p.send(l);
  std::string score;
  std::vector<std::string> seen;
  p.readUntil(
      [&](const std::string& l) {
        // A line with "(k/n)" reports progress inside the iteration.
        if (!test::isThinkingLine(l) || !startsWith(l, "3 ") || l.find('(') != std::string::npos) return false;
        score = l.substr(2, l.find(' ', 2) - 2);
        return true;
      },
      &seen);
  if (score.empty()) {
    std::string all;
    for (const auto& l : seen) all += l + "\n";
    ADD_FAILURE() << "no depth-3 line in:\n" << all;
  }
  p.send("exit");
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
  if (err) *err = p.errorText();
  return score;
}

// xboard: settings.ini's weights= chooses, the defaults change nothing.
TEST(WeightsChoice, XboardSettingsKey) {
  DataDir data(weightsText(tunedVector()));
  std::string err;
  const std::string plain = xboardScore("useBook=false\n", data.path, &err);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(err, "");
  EXPECT_EQ(xboardScore("useBook=false\nweights=original\n", data.path), plain);
  EXPECT_NE(xboardScore("useBook=false\nweights=tuned\n", data.path), plain);
  // The weights are the classic evaluation's: they tell only when the
  // strong search plays over it, and its own evaluation ignores them.
  const std::string strongPlain =
      xboardScore("useBook=false\nsearch=strong\nstrongEval=classic\nweights=original\n", data.path);
  EXPECT_NE(xboardScore("useBook=false\nsearch=strong\nstrongEval=classic\n", data.path), strongPlain);
  const std::string modern = xboardScore("useBook=false\nsearch=strong\nweights=original\n", data.path);
  EXPECT_EQ(xboardScore("useBook=false\nsearch=strong\n", data.path), modern);
}

// A damaged file is refused in one line on standard error and the
// original weights play; a missing one is passed over in silence unless
// the tuned weights are asked for. No message has the words xboard takes
// for a missing engine.
TEST(WeightsChoice, MissingOrDamagedFile) {
  DataDir good(weightsText(tunedVector()));
  const std::string plain = xboardScore("useBook=false\nweights=original\n", good.path);
  std::string damagedText = weightsText(tunedVector());
  damagedText.replace(damagedText.find("TURN 3"), 6, "TURN 3e9");
  DataDir damaged(damagedText);
  DataDir missing(std::nullopt);
  struct Case {
    const DataDir& dir;
    const char* settings;
    std::string err;
  };
  const std::string refused = "tuned weights refused: " + damaged.path + "/" + TUNED_WEIGHTS_FILE +
                              " line 30: TURN beyond 100 in size: 3e9; playing with the original weights\n";
  const Case cases[] = {
      {damaged, "useBook=false\n", refused},
      {damaged, "useBook=false\nweights=tuned\n", refused},
      {damaged, "useBook=false\nweights=original\n", ""},
      {missing, "useBook=false\n", ""},
      {missing, "useBook=false\nsearch=strong\n", ""},
      {missing, "useBook=false\nweights=tuned\n",
       std::string("tuned weights ") + TUNED_WEIGHTS_FILE + ": looked in " + missing.path +
           "; playing with the original weights\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    std::string err;
    const std::string score = xboardScore(c.settings, c.dir.path, &err);
    EXPECT_EQ(err, c.err);
    for (const char* bad : {"No such file", "not found"}) EXPECT_EQ(err.find(bad), std::string::npos);
    if (std::string(c.settings).find("strong") == std::string::npos) {
      EXPECT_EQ(score, plain);
    }
  }
  // UCI says so when the tuned weights are asked for and there are none.
  EngineProcess p(std::string("useBook=false\n"), {"--data", missing.path});
  p.send("uci");
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  p.send("setoption name Weights value tuned");
  EXPECT_EQ(p.readLine(), "info string no tuned weights were read; playing with the original weights");
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
  EXPECT_EQ(p.errorText(), "");
}

}  // namespace
}  // namespace orv
