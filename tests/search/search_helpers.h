#pragma once
// Shared set-up for the search tests: one board (its move tables load once),
// engines without book or thinking output, moves named in coordinates.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "bench/bench.h"
#include "search/orv.h"
#include "search/search_report.h"
#include "search/settings.h"
#include "util/output.h"

namespace orv::testing {

// Keeps every iteration report, the lines' moves copied (the spans point
// into the engine).
struct LineReports : SearchListener {
  struct Line {
    int depth, line;
    float score;
    std::vector<Move*> moves;
  };
  std::vector<Line> lines;
  void iteration(const IterationReport& r) override {
    std::vector<Move*> moves;
    for (Move* m : r.scoredLine.empty() ? r.pv : r.scoredLine)
      if (m != nullptr) moves.push_back(m);
    lines.push_back({r.depth, r.line, r.score, moves});
  }
  void rootLead(const RootLeadReport&) override {}
  void bookMove(const Move&, float) override {}
  // The lines of the deepest iteration, in the order reported.
  std::vector<Line> last() const {
    std::vector<Line> v;
    for (const Line& l : lines)
      if (l.depth == lines.back().depth) v.push_back(l);
    return v;
  }
};

// Settings of an engine that plays the strong search, quietly and without book.
inline Settings strongSettings(int hashsize = 300000) {
  Settings s;
  s.useBook = false;
  s.postThinking = false;
  s.hashsize = hashsize;
  s.searchKind = SearchKind::Strong;
  return s;
}

inline Chessboard& sharedBoard() {
  static Chessboard board(".");
  return board;
}

inline Chessboard& boardAt(const std::string& fen) {
  Chessboard& b = sharedBoard();
  std::string error;
  EXPECT_TRUE(b.setPosition(fen, &error)) << fen << ": " << error;
  return b;
}

// The numbers of a bench signature file (ORV_SOURCE_DIR/`path`), by name:
// "name value" lines, '#' lines are comments.
inline std::map<std::string, long long> readSignature(const std::string& path) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path << " missing";
  std::map<std::string, long long> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name;
    long long value = 0;
    if (words >> name >> value) values[name] = value;
  }
  return values;
}

inline Settings quietSettings(int hashsize = 300000) {
  Settings s;
  s.useBook = false;
  s.postThinking = false;
  s.hashsize = hashsize;
  return s;
}

inline std::unique_ptr<Orv> quietEngine(int hashsize = 300000) {
  auto e = std::make_unique<Orv>(quietSettings(hashsize));
  e->setPost(false);
  return e;
}

// The legal move written as e2e4 / e7e8q / e1g1, or nullptr.
inline Move* legalMove(Chessboard& b, const std::string& text) {
  for (Move* m : b.legalMoves())
    if (coordinateText(*m) == text) return m;
  return nullptr;
}

// Captures standard output for the lifetime of the object.
struct CapturedOutput {
  std::ostringstream out, err;
  CapturedOutput() { setOutputStreams(&out, &err); }
  ~CapturedOutput() { setOutputStreams(nullptr, nullptr); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

// Plays a search the way the front end does: set, then the thread body.
inline void search(Orv& e, Chessboard& b, int depth) {
  e.set(b, depth);
  e.run();
  ASSERT_TRUE(e.done.load());
}

// Whether m is one of the legal moves of the board's position.
inline bool isLegalHere(Chessboard& b, const Move* m) {
  for (Move* l : b.legalMoves())
    if (l == m) return true;
  return false;
}

// Everything a search must leave as it found it.
struct BoardSnapshot {
  char grid[12][12];
  int32_t wt[12][12];
  int32_t bt[12][12];
  int64_t key;
  int32_t movenr;
  std::vector<Move*> moves;
  std::vector<const CastleStatus*> rights;
  float wm, bm;
  bool wturn, wcs, wcl, bcs, bcl;
  int32_t wkr, wkc, bkr, bkc;

  explicit BoardSnapshot(const Chessboard& b)
      : key(b.getHashKey()), movenr(b.movenr), moves(b.movelist), rights(b.castleStatus),
        wm(b.whiteMaterial), bm(b.blackMaterial), wturn(b.wturn), wcs(b.wcastleshort), wcl(b.wcastlelong),
        bcs(b.bcastleshort), bcl(b.bcastlelong), wkr(b.wkingrow), wkc(b.wkingcol), bkr(b.bkingrow),
        bkc(b.bkingcol) {
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 12; ++c) {
        grid[r][c] = b.board[r][c];
        wt[r][c] = b.wthreats[r][c];
        bt[r][c] = b.bthreats[r][c];
      }
  }
  void expectSame(const Chessboard& b) const {
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 12; ++c) {
        ASSERT_EQ(grid[r][c], b.board[r][c]) << r << "," << c;
        if (r >= 2 && r <= 9 && c >= 2 && c <= 9) {
          ASSERT_EQ(wt[r][c], b.wthreats[r][c]) << r << "," << c;
          ASSERT_EQ(bt[r][c], b.bthreats[r][c]) << r << "," << c;
        }
      }
    EXPECT_EQ(key, b.getHashKey());
    EXPECT_EQ(movenr, b.movenr);
    EXPECT_EQ(moves, b.movelist);
    EXPECT_EQ(rights, b.castleStatus);
    EXPECT_EQ(wm, b.whiteMaterial);
    EXPECT_EQ(bm, b.blackMaterial);
    EXPECT_EQ(wturn, b.wturn);
    EXPECT_EQ(wcs, b.wcastleshort);
    EXPECT_EQ(wcl, b.wcastlelong);
    EXPECT_EQ(bcs, b.bcastleshort);
    EXPECT_EQ(bcl, b.bcastlelong);
    EXPECT_EQ(wkr, b.wkingrow);
    EXPECT_EQ(wkc, b.wkingcol);
    EXPECT_EQ(bkr, b.bkingrow);
    EXPECT_EQ(bkc, b.bkingcol);
  }
};

}  // namespace orv::testing
