// What a GUI reads from the info lines of a search: with MultiPV above 1
// every scored line names its place (a mid-iteration lead would be read as
// line 1), every pv is legal and repeats no position, and a mate's distance
// is the length of a line that really mates.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/fen_text.h"
#include "board/move_text.h"
#include "support/engine_process.h"

namespace orv::test {
namespace {

struct Info {
  std::string line;
  bool multipv = false;
  int mate = 0;  // 0: no mate score
  std::vector<std::string> pv;
};

Info parse(const std::string& l) {
  Info i;
  i.line = l;
  std::istringstream in(l);
  std::string w;
  bool inPv = false;
  while (in >> w) {
    if (inPv) i.pv.push_back(w);
    else if (w == "multipv") i.multipv = true;
    else if (w == "mate") in >> i.mate;
    else if (w == "pv") inPv = true;
  }
  return i;
}

std::vector<Info> search(const std::string& searchKind, const std::string& position, int depth) {
  EngineProcess p("search=" + searchKind + "\n");
  p.send("uci");
  EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }));
  p.send("setoption name MultiPV value 3");
  p.send("position " + position);
  p.send("go depth " + std::to_string(depth));
  std::vector<std::string> seen;
  EXPECT_TRUE(p.readUntil([](const std::string& l) { return l.rfind("bestmove", 0) == 0; }, &seen, 60000));
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
  std::vector<Info> out;
  for (const auto& l : seen)
    if (l.rfind("info depth ", 0) == 0 && l.find(" score ") != std::string::npos) out.push_back(parse(l));
  return out;
}

// Plays the pv on a board set up from `fen`: every move legal, no position
// met twice on the line; returns whether it ends in checkmate.
bool replay(const std::string& fen, const Info& info) {
  Chessboard b(".");
  EXPECT_TRUE(b.setGamePosition(fen));
  std::set<int64_t> keys = {b.getHashKey()};
  for (const std::string& text : info.pv) {
    Move* found = nullptr;
    for (Move* m : b.legalMoves())
      if (coordinateText(*m) == text) found = m;
    if (found == nullptr || !b.doMove(found)) {
      ADD_FAILURE() << "illegal move " << text << " in " << info.line;
      return false;
    }
    EXPECT_TRUE(keys.insert(b.getHashKey()).second) << "the pv repeats a position: " << info.line;
  }
  return b.checkMate() == 1;
}

TEST(UciLines, EveryLineNamesItsPlaceAndEveryMateIsItsLine) {
  struct Case {
    const char* search;
    const char* fen;
    const char* moves;
    int depth;
  };
  const Case cases[] = {
      {"classic", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "", 8},
      {"strong", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "", 9},
      {"strong", "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8", "", 9},
      // Black mates in two or more; the lines behind the first went round a
      // repetition and claimed a mate in 20.
      {"classic", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "a8a2 e1f1", 4},
      {"strong", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "a8a2 e1f1", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.search) + " " + c.fen + " " + c.moves);
    std::string fen = c.fen;
    if (*c.moves) {
      // The position after the moves, for the replay.
      Chessboard b(".");
      ASSERT_TRUE(b.setGamePosition(fen));
      std::istringstream in(c.moves);
      for (std::string text; in >> text;)
        for (Move* m : b.legalMoves())
          if (coordinateText(*m) == text) {
            ASSERT_TRUE(b.doMove(m));
            break;
          }
      fen = fenText(b);
    }
    const auto lines = search(c.search, std::string("fen ") + c.fen + (*c.moves ? std::string(" moves ") + c.moves : ""),
                              c.depth);
    ASSERT_FALSE(lines.empty());
    for (const Info& i : lines) {
      EXPECT_TRUE(i.multipv) << i.line;
      const bool mates = replay(fen, i);
      if (i.mate > 0) {
        EXPECT_TRUE(mates) << i.line;
        EXPECT_EQ(static_cast<int>(i.pv.size()), 2 * i.mate - 1) << i.line;
      } else if (i.mate < 0) {
        EXPECT_TRUE(mates) << i.line;
        EXPECT_EQ(static_cast<int>(i.pv.size()), -2 * i.mate) << i.line;
      }
    }
  }
}

}  // namespace
}  // namespace orv::test
