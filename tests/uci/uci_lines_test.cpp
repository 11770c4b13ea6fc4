// Several lines (MultiPV) and weakened play through the real engine binary:
// the lines a GUI reads must each be legal move by move, distinct and best
// first, and a weakened level must stay inside its caps and still play legal
// chess.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "search/strength.h"
#include "support/engine_process.h"

namespace orv::test {
namespace {

const std::string NO_BOOK = "useBook=false\n";
const std::string MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool isBestmove(const std::string& l) { return startsWith(l, "bestmove"); }

std::string field(const std::string& line, const std::string& name) {
  const std::regex re("(^| )" + name + " (\\S+)");
  std::smatch m;
  return std::regex_search(line, m, re) ? m[2].str() : "";
}

std::vector<std::string> pvOf(const std::string& line) {
  std::vector<std::string> pv;
  const std::size_t at = line.find(" pv ");
  if (at == std::string::npos) return pv;
  std::istringstream words(line.substr(at + 4));
  for (std::string w; words >> w;) pv.push_back(w);
  return pv;
}

// A score as one number that orders like the scores: a mate in n above
// every centipawn score, the quicker mate higher; being mated below.
long scoreKey(const std::string& line) {
  const std::string mate = field(line, "mate");
  if (!mate.empty()) {
    const long n = std::stol(mate);
    return n > 0 ? 1000000 - n : -1000000 - n;
  }
  return std::stol(field(line, "cp"));
}

// The board after `fen` (empty: the start) and the game moves.
Chessboard& boardAt(const std::string& fen, const std::vector<std::string>& moves = {}) {
  static Chessboard b(ORV_RUN_DIR);
  if (fen.empty()) b.reset();
  else EXPECT_TRUE(b.setGamePosition(fen)) << fen;
  for (const std::string& text : moves) {
    Move* found = nullptr;
    for (Move* m : b.legalMoves())
      if (coordinateText(*m) == text) found = m;
    EXPECT_NE(found, nullptr) << text;
    if (found == nullptr || !b.doMove(found)) break;
  }
  return b;
}

// Plays the line on the board and takes it back; the first move that is
// not legal where it stands, or "" when all are.
std::string illegalMoveOf(Chessboard& b, const std::vector<std::string>& pv) {
  int made = 0;
  std::string bad;
  for (const std::string& text : pv) {
    Move* found = nullptr;
    for (Move* m : b.legalMoves())
      if (coordinateText(*m) == text) found = m;
    if (found == nullptr || !b.doMove(found)) {
      bad = text;
      break;
    }
    ++made;
  }
  for (int i = 0; i < made; ++i) b.undoMove();
  return bad;
}

struct UciEngine {
  EngineProcess p;
  std::vector<std::string> handshake;
  explicit UciEngine(const std::optional<std::string>& settings = NO_BOOK) : p(settings) {
    p.send("uci");
    EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &handshake, 10000));
  }
  std::string searchFor(const std::vector<std::string>& lines, std::vector<std::string>* seen, int timeoutMs = 30000) {
    for (const auto& l : lines) p.send(l);
    auto b = p.readUntil(isBestmove, seen, timeoutMs);
    return b ? *b : "";
  }
};

// The iterations' lines of a search, by depth and then by line number.
std::map<int, std::map<int, std::string>> linesByDepth(const std::vector<std::string>& seen) {
  std::map<int, std::map<int, std::string>> out;
  for (const std::string& l : seen) {
    if (!startsWith(l, "info depth ") || field(l, "multipv").empty()) continue;
    const int depth = std::stoi(field(l, "depth"));
    const int k = std::stoi(field(l, "multipv"));
    EXPECT_EQ(out[depth].count(k), 0u) << "line " << k << " reported twice at depth " << depth;
    out[depth][k] = l;
  }
  return out;
}

TEST(UciLines, OptionsAreAnnouncedWithTheirRanges) {
  UciEngine e;
  const std::string levels[] = {
      "option name MultiPV type spin default 1 min 1 max 64",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default " + std::to_string(MAX_ELO) + " min " + std::to_string(MIN_ELO) +
          " max " + std::to_string(MAX_ELO),
      "option name Skill Level type spin default 20 min 0 max 20",
  };
  for (const std::string& option : levels)
    EXPECT_NE(std::find(e.handshake.begin(), e.handshake.end(), option), e.handshake.end()) << option;
  e.p.send("quit");
  EXPECT_EQ(e.p.waitExit(5000), 0);
}

// Every iteration reports lines 1..N; each line is legal move by move from
// the root, starts with a move the root allows, no two start alike, the
// deepest iteration's scores never rise from line to line, and bestmove is
// line 1's move.
TEST(UciLines, EachIterationRanksTheRootBestFirst) {
  struct Case {
    const char* name;
    std::string fen;  // empty: the start position
    std::vector<std::string> moves;
    std::string options;  // setoption lines, ';'-separated
    std::string go;
    int lines;                           // lines expected per iteration
    std::vector<std::string> allowed;    // root moves allowed; empty: any
  };
  const Case cases[] = {
      {"start, 3 lines", "", {}, "MultiPV=3", "go depth 5", 3, {}},
      {"middlegame, 5 lines", MIDDLEGAME, {}, "MultiPV=5", "go depth 4", 5, {}},
      {"after moves, 4 lines", "", {"e2e4", "e7e5", "g1f3"}, "MultiPV=4", "go depth 5", 4, {}},
      // Two legal moves: the count is capped by them.
      {"fewer moves than lines", "k7/8/2K5/8/8/8/8/7R b - - 0 1", {}, "MultiPV=10", "go depth 4", 2, {}},
      {"searchmoves cap the count", "", {}, "MultiPV=5", "go depth 5 searchmoves a2a3 g1f3 e2e4", 3,
       {"a2a3", "g1f3", "e2e4"}},
      {"mates rank above the rest", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}, "MultiPV=3", "go depth 4", 3, {}},
      {"two threads", MIDDLEGAME, {}, "Threads=2;MultiPV=3", "go depth 5", 3, {}},
      // The same through the strong search, deeper: it ranks with aspiration windows.
      {"strong, start, 3 lines", "", {}, "Search=strong;MultiPV=3", "go depth 9", 3, {}},
      {"strong, middlegame, 5 lines", MIDDLEGAME, {}, "Search=strong;MultiPV=5", "go depth 7", 5, {}},
      {"strong, fewer moves than lines", "k7/8/2K5/8/8/8/8/7R b - - 0 1", {}, "Search=strong;MultiPV=10", "go depth 6",
       2, {}},
      {"strong, searchmoves cap the count", "", {}, "Search=strong;MultiPV=5", "go depth 8 searchmoves a2a3 g1f3 e2e4", 3,
       {"a2a3", "g1f3", "e2e4"}},
      {"strong, mates rank above the rest", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}, "Search=strong;MultiPV=3",
       "go depth 6", 3, {}},
      {"strong, two threads", MIDDLEGAME, {}, "Search=strong;Threads=2;MultiPV=3", "go depth 8", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UciEngine e;
    std::istringstream options(c.options);
    for (std::string o; std::getline(options, o, ';');)
      e.p.send("setoption name " + o.substr(0, o.find('=')) + " value " + o.substr(o.find('=') + 1));
    std::string position = c.fen.empty() ? "position startpos" : "position fen " + c.fen;
    if (!c.moves.empty()) {
      position += " moves";
      for (const std::string& m : c.moves) position += " " + m;
    }
    std::vector<std::string> seen;
    const std::string best = e.searchFor({position, c.go}, &seen);
    ASSERT_FALSE(best.empty());
    Chessboard& b = boardAt(c.fen, c.moves);
    std::set<std::string> legal;
    for (Move* m : b.legalMoves()) legal.insert(coordinateText(*m));
    const auto byDepth = linesByDepth(seen);
    ASSERT_FALSE(byDepth.empty());
    for (const auto& [depth, lines] : byDepth) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
      EXPECT_EQ(lines.begin()->first, 1);
      EXPECT_EQ(lines.rbegin()->first, c.lines);
      std::set<std::string> firsts;
      for (const auto& [k, line] : lines) {
        SCOPED_TRACE(line);
        const std::vector<std::string> pv = pvOf(line);
        ASSERT_FALSE(pv.empty());
        EXPECT_EQ(illegalMoveOf(b, pv), "");
        EXPECT_TRUE(legal.count(pv.front()));
        if (!c.allowed.empty()) {
          EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), pv.front()), c.allowed.end());
        }
        EXPECT_TRUE(firsts.insert(pv.front()).second) << "a second line starts with " << pv.front();
      }
    }
    const auto& last = byDepth.rbegin()->second;
    for (int k = 2; k <= c.lines; ++k)
      EXPECT_GE(scoreKey(last.at(k - 1)), scoreKey(last.at(k))) << last.at(k - 1) << "\n" << last.at(k);
    EXPECT_EQ(field(best, "bestmove"), pvOf(last.at(1)).front());
  }
}

// Back at one line the output has the single-line form again: no line
// numbers, one iteration line per depth.
TEST(UciLines, OneLineAgainAfterSeveral) {
  UciEngine e(NO_BOOK + "search=classic\n");
  std::vector<std::string> seen;
  e.p.send("setoption name MultiPV value 4");
  e.searchFor({"position startpos", "go depth 4"}, &seen);
  EXPECT_EQ(linesByDepth(seen)[4].size(), 4u);
  seen.clear();
  e.p.send("setoption name MultiPV value 1");
  e.searchFor({"position startpos moves d2d4", "go depth 4"}, &seen);
  std::map<int, int> perDepth;
  for (const std::string& l : seen) {
    EXPECT_EQ(l.find(" multipv "), std::string::npos) << l;
    if (startsWith(l, "info depth ") && l.find(" seldepth ") != std::string::npos) ++perDepth[std::stoi(field(l, "depth"))];
  }
  EXPECT_EQ(perDepth, (std::map<int, int>{{2, 1}, {3, 1}, {4, 1}}));
}

// A GUI may stop a ranked analysis at any point: the answer comes at once,
// and it is line 1 of the last lines reported.
TEST(UciLines, StopDuringARankedAnalysisAnswersWithLineOne) {
  for (const char* search : {"classic", "strong"}) {
    SCOPED_TRACE(search);
    UciEngine e;
    e.p.send(std::string("setoption name Search value ") + search);
    e.p.send("setoption name MultiPV value 3");
    e.p.send("position fen " + MIDDLEGAME);
    e.p.send("go infinite");
    std::vector<std::string> seen;
    // Wait for a few depths, then stop.
    ASSERT_TRUE(e.p.readUntil([](const std::string& l) { return startsWith(l, "info depth 5 ") && l.find(" multipv 3 ") != std::string::npos; }, &seen, 20000));
    e.p.send("stop");
    const auto best = e.p.readUntil(isBestmove, &seen, 5000);
    ASSERT_TRUE(best);
    std::string lastLineOne;
    for (const std::string& l : seen)
      if (field(l, "multipv") == "1") lastLineOne = l;
    ASSERT_FALSE(lastLineOne.empty());
    EXPECT_EQ(field(*best, "bestmove"), pvOf(lastLineOne).front());
    e.p.send("quit");
    EXPECT_EQ(e.p.waitExit(5000), 0);
  }
}

// --- weakened play ---

// Which depth each setting of the strength options searches to when asked
// for more: the level's cap, or the depth asked for at full strength.
TEST(UciLevels, TheOptionsChooseTheLevel) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int deepest;
  };
  const int asked = 6;
  const Case cases[] = {
      {"default: full strength", {}, asked},
      {"Skill Level 0", {"Skill Level value 0"}, STRENGTH_LEVELS[0].depth},
      {"Skill Level 5", {"Skill Level value 5"}, STRENGTH_LEVELS[5].depth},
      {"Skill Level 20", {"Skill Level value 0", "Skill Level value 20"}, asked},
      {"Elo without UCI_LimitStrength", {"UCI_Elo value " + std::to_string(MIN_ELO)}, asked},
      {"lowest Elo", {"UCI_LimitStrength value true", "UCI_Elo value " + std::to_string(MIN_ELO)},
       STRENGTH_LEVELS[0].depth},
      {"highest Elo", {"UCI_LimitStrength value true", "UCI_Elo value " + std::to_string(MAX_ELO)}, asked},
      {"UCI_LimitStrength off again",
       {"UCI_LimitStrength value true", "UCI_Elo value 1000", "UCI_LimitStrength value false"}, asked},
      // A classic level plays the classic search, on which it was measured.
      {"strong search, Skill Level 5", {"Search value strong", "Skill Level value 5"}, STRENGTH_LEVELS[5].depth},
      {"strong search, full strength", {"Search value strong"}, asked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UciEngine e;
    for (const std::string& o : c.options) e.p.send("setoption name " + o);
    std::vector<std::string> seen;
    ASSERT_FALSE(e.searchFor({"position startpos moves e2e4 e7e5", "go depth " + std::to_string(asked)}, &seen).empty());
    int deepest = 0;
    for (const std::string& l : seen)
      if (startsWith(l, "info depth ") && l.find(" pv ") != std::string::npos)
        deepest = std::max(deepest, std::stoi(field(l, "depth")));
    EXPECT_EQ(deepest, c.deepest);
  }
}

// The top of both scales is the default engine: Skill Level 20 (after a
// weaker one) and UCI_Elo at its maximum under UCI_LimitStrength search
// exactly as an engine left at its defaults, the strong search. One point
// below the maximum is a strong level, whose nodes stop at its cap however
// deep the search is asked to go.
TEST(UciLevels, TheTopOfTheScaleIsTheDefaultEngine) {
  // Deep enough to pass the strongest weakened level's node cap.
  const std::vector<std::string> search = {"position startpos moves e2e4 c7c5 g1f3", "go depth 18"};
  // The last iteration's line without its timing, and its nodes.
  auto lastLine = [&](const std::vector<std::string>& options) {
    UciEngine e;
    for (const std::string& o : options) e.p.send("setoption name " + o);
    std::vector<std::string> seen;
    // Long enough for a sanitizer's build.
    const std::string best = e.searchFor(search, &seen, 180000);
    std::string last;
    int64_t nodes = 0;
    for (const std::string& l : seen)
      if (startsWith(l, "info depth ") && l.find(" nodes ") != std::string::npos && l.find(" pv ") != std::string::npos) {
        last = std::regex_replace(l, std::regex(" (time|nps|hashfull) [0-9]+"), "");
        nodes = std::stoll(field(l, "nodes"));
      }
    return std::pair{last + " / " + best, nodes};
  };
  const auto full = lastLine({});
  ASSERT_NE(full.first.find("bestmove"), std::string::npos);
  ASSERT_GT(full.second, STRENGTH_LEVELS[FULL_STRENGTH - 1].nodes);
  EXPECT_EQ(lastLine({"Skill Level value 3", "Skill Level value 20"}), full);
  EXPECT_EQ(lastLine({"UCI_LimitStrength value true", "UCI_Elo value " + std::to_string(MAX_ELO)}), full);

  UciEngine below;
  below.p.send("setoption name UCI_LimitStrength value true");
  below.p.send("setoption name UCI_Elo value " + std::to_string(MAX_ELO - 1));
  const StrengthLevel& level = STRENGTH_LEVELS[static_cast<std::size_t>(levelForElo(MAX_ELO - 1))];
  ASSERT_EQ(level.search, SearchKind::Strong);
  std::vector<std::string> seen;
  ASSERT_FALSE(below.searchFor({"position startpos moves e2e4 c7c5 g1f3", "go depth 60"}, &seen, 180000).empty());
  int64_t nodes = 0;
  for (const std::string& l : seen)
    if (startsWith(l, "info depth ") && l.find(" nodes ") != std::string::npos) nodes = std::max<int64_t>(nodes, std::stoll(field(l, "nodes")));
  EXPECT_GT(nodes, level.nodes / 2);
  EXPECT_LE(nodes, level.nodes);
}

// The weakest level against the full engine, both in one process each: the
// game is legal throughout (every move is checked against the position),
// the weak side never searches beyond its caps, and its moves are not
// always its own best line.
TEST(UciLevels, TheWeakestLevelPlaysLegalCappedAndCarelessChess) {
  UciEngine weak, strong;
  weak.p.send("setoption name Skill Level value 0");
  const StrengthLevel& level = STRENGTH_LEVELS[0];
  std::vector<std::string> moves;
  int weakMoves = 0, notLineOne = 0;
  Chessboard& b = boardAt("");
  for (int ply = 0; ply < 60 && !b.legalMoves().empty(); ++ply) {
    const bool weakToMove = ply % 2 == 0;
    UciEngine& side = weakToMove ? weak : strong;
    std::string position = "position startpos";
    if (!moves.empty()) position += " moves";
    for (const std::string& m : moves) position += " " + m;
    std::vector<std::string> seen;
    const std::string best = side.searchFor({position, weakToMove ? "go wtime 60000 btime 60000" : "go depth 3"}, &seen);
    ASSERT_FALSE(best.empty()) << position;
    const std::string move = field(best, "bestmove");
    ASSERT_EQ(illegalMoveOf(b, {move}), "") << position << ": " << best;
    if (weakToMove) {
      ++weakMoves;
      std::string lineOne;
      for (const std::string& l : seen) {
        if (!startsWith(l, "info depth ")) continue;
        EXPECT_LE(std::stoi(field(l, "depth")), level.depth) << l;
        if (!field(l, "nodes").empty()) {
          EXPECT_LE(std::stol(field(l, "nodes")), level.nodes) << l;
        }
        if (l.find(" seldepth ") != std::string::npos) lineOne = l;
      }
      if (!lineOne.empty() && pvOf(lineOne).front() != move) ++notLineOne;
    }
    moves.push_back(move);
    boardAt("", moves);
  }
  EXPECT_GT(weakMoves, 5);
  // With its error and eight lines to choose from, line 1 wins the draw far
  // less than every time: all of them would be odds below one in a million.
  EXPECT_GT(notLineOne, 0);
}

}  // namespace
}  // namespace orv::test
