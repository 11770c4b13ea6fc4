// The classic evaluator behind the Evaluator interface scores every position
// of a line exactly as the engine's own evaluation does with the line's
// castling bonus, and its make/unmake hooks bring the bonus back on the way up.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "eval/evaluator.h"
#include "search_helpers.h"

namespace orv::testing {
namespace {

struct Line {
  std::string fen;
  std::string moves;
  std::vector<float> castleAfter;  // the line's bonus (White's side) after each move
};

const Line LINES[] = {
    // White castles, then Black: the bonus goes up and back to even.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 d2d3 e8g8",
     {0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0}},
    // The white king walks (both rights lost), Black castles long: -1, and
    // later moves of the rooks change nothing. Late in the game (the
    // all-pawns term reads the engine's colour).
    {"r3k2r/pppq1ppp/2n1bn2/2bpp3/2BPP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq - 0 12",
     "e1f1 e8c8 h1g1 h8g8 a1b1",
     {-0.5f, -1.0f, -1.0f, -1.0f, -1.0f}},
    // Black to move at the root: the black king walks, White castles long.
    {"r3k2r/pppq1ppp/2n1bn2/2bpp3/2BPP3/2N1BN2/PPPQ1PPP/R3K2R b KQkq - 0 1",
     "e8e7 e1c1 e7e8",
     {0.5f, 1.0f, 1.0f}},
    // One right at a time: losing the last one is not losing both.
    {"r3k2r/pppq1ppp/2n1bn2/2bpp3/2BPP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
     "h1g1 a8b8 a1b1 h8g8",
     {0, 0, 0, 0}},
    // A king capture gives both rights up as well; a rook taken in its
    // corner costs its side only that right.
    {"r3k2r/8/8/8/8/8/4q3/R3K2R w KQkq - 0 1",
     "e1e2 a8a1 h1h8 e8d7",
     {-0.5f, -0.5f, -0.5f, -0.5f}},
};

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(ClassicEvaluator, EqualsTheEngineEvaluationAlongLinesAndUnwinds) {
  auto e = quietEngine(1000);
  for (const Line& line : LINES) {
    Chessboard& b = boardAt(line.fen);
    e->cb = &b;
    std::unique_ptr<Evaluator> ev = makeEvaluator(EvaluatorKind::Classic, e->weights);
    ev->startSearch(b);
    // The engine's evaluation under the line's bonus and the root's colour.
    const bool rootWhite = b.wturn;
    auto engineScore = [&](float castle) {
      e->castle = castle;
      e->topcaller = rootWhite;
      return e->evaluation();
    };
    const std::vector<std::string> moves = words(line.moves);
    ASSERT_EQ(moves.size(), line.castleAfter.size()) << line.fen;
    std::vector<float> down{ev->evaluate(b)};
    EXPECT_EQ(down[0], engineScore(0.0f)) << line.fen;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      Move* m = legalMove(b, moves[i]);
      ASSERT_NE(m, nullptr) << line.fen << " " << moves[i];
      ASSERT_TRUE(b.doMove(m));
      ev->afterMake(b, *m);
      down.push_back(ev->evaluate(b));
      EXPECT_EQ(down.back(), engineScore(line.castleAfter[i])) << line.fen << " after " << moves[i];
      // Asked again (the cache answers), the same.
      EXPECT_EQ(ev->evaluate(b), down.back()) << line.fen << " after " << moves[i];
    }
    // Back up the line: each position scores as it did on the way down.
    for (std::size_t i = moves.size(); i-- > 0;) {
      b.undoMove();
      ev->afterUnmake(b);
      EXPECT_EQ(ev->evaluate(b), down[i]) << line.fen << " back before " << moves[i];
      EXPECT_EQ(ev->evaluate(b), engineScore(i == 0 ? 0.0f : line.castleAfter[i - 1]))
          << line.fen << " back before " << moves[i];
    }
  }
}

TEST(ClassicEvaluator, ANewSearchStartsTheLineAgain) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt(LINES[1].fen);
  e->cb = &b;
  std::unique_ptr<Evaluator> ev = makeEvaluator(EvaluatorKind::Classic, e->weights);
  ev->startSearch(b);
  for (const std::string& text : words("e1f1 e8c8")) {
    Move* m = legalMove(b, text);
    ASSERT_NE(m, nullptr) << text;
    ASSERT_TRUE(b.doMove(m));
    ev->afterMake(b, *m);
  }
  // A search from here: no bonus yet, and White (to move) is the engine.
  ev->startSearch(b);
  e->castle = 0.0f;
  e->topcaller = b.wturn;
  EXPECT_EQ(ev->evaluate(b), e->evaluation());
  e->castle = -1.0f;
  EXPECT_NE(ev->evaluate(b), e->evaluation());
}

}  // namespace
}  // namespace orv::testing
