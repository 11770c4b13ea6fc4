#include <gtest/gtest.h>

#include <string>

#include "board/chessboard.h"
#include "eval/eval_cache.h"
#include "eval/evaluation.h"
#include "eval/pawn_structure.h"
#include "eval/weights.h"

namespace orv {
namespace {

// A cached score is returned only when every input of the evaluation
// matches; otherwise the evaluation runs again and its own score comes back.
TEST(EvalCache, HitsOnlyOnTheSameInputs) {
  static Chessboard b(".");
  EvalWeights w;
  PawnStructure ps;
  EvalCache cache;
  int computed = 0;
  auto score = [&](float castle, bool topcaller) {
    return cache.get(b, castle, topcaller, [&] {
      ++computed;
      return evaluation(b, w, ps, castle, topcaller);
    });
  };
  struct Case {
    std::string fen;
  };
  const Case cases[] = {
      {"r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1"},
      {"r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w Kkq - 0 1"},   // one right fewer
      {"r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 0 1"},  // other side to move
      {"r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R4RK1 w kq - 0 1"},    // other grid
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(b.setPosition(c.fen, &error)) << error;
    for (float castle : {0.0f, 0.5f, -0.0f}) {
      for (bool topcaller : {true, false}) {
        const int before = computed;
        const float fresh = evaluation(b, w, ps, castle, topcaller);
        EXPECT_EQ(score(castle, topcaller), fresh) << c.fen;
        EXPECT_EQ(computed, before + 1) << c.fen << ": a new input must be evaluated";
        EXPECT_EQ(score(castle, topcaller), fresh) << c.fen;
        EXPECT_EQ(computed, before + 1) << c.fen << ": the same inputs must hit";
      }
    }
  }
  // After clear() nothing is remembered.
  const int before = computed;
  cache.clear();
  (void)score(0.0f, true);
  EXPECT_EQ(computed, before + 1);
}

}  // namespace
}  // namespace orv
