// Evaluation behaviour at its switches: the move number from which the
// all-pawns term counts, the pawn race where a king stands on the pawn's
// file or faces the other king, and the cache keeping positions that differ
// only in castling rights apart.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "board/chessboard.h"
#include "eval/eval_cache.h"
#include "eval/evaluation.h"
#include "eval/pawn_structure.h"
#include "eval/weights.h"
#include "support/silent_weights.h"

namespace orv {
namespace {

Chessboard& board() {
  static Chessboard b(ORV_RUN_DIR);
  return b;
}

// The all-pawns term (0.15 against the engine's side while it still has all
// eight pawns) counts from position number 21 on: 19 and 20 without it, 21
// and 22 with it, for either side to move. The position number comes from
// the FEN's full-move number. The rest of the score does not depend on it.
TEST(EvaluationSwitches, AllPawnsFromPositionNumber21) {
  struct Case {
    const char* fen;
    int movenr;
    float term;  // added to the positional sum; a quarter reaches the score
  };
  const char* whiteEight = "4k3/pppp4/8/8/8/8/PPPPPPPP/4K3";
  const char* blackEight = "4k3/pppppppp/8/8/8/8/PPPP4/4K3";
  const Case cases[] = {
      {"w - - 0 10", 19, 0.0f},
      {"b - - 0 10", 20, 0.0f},
      {"w - - 0 11", 21, -0.15f},
      {"b - - 0 11", 22, -0.15f},
      {"w - - 0 40", 79, -0.15f},
  };
  EvalWeights w;
  PawnStructure ps;
  Chessboard& b = board();
  for (const Case& c : cases) {
    for (const bool engineWhite : {true, false}) {
      // The engine's side has the eight pawns; the other side's eight never count.
      for (const bool ownPawns : {true, false}) {
        const std::string fen = std::string(engineWhite == ownPawns ? whiteEight : blackEight) + " " + c.fen;
        SCOPED_TRACE(fen + (engineWhite ? " engine White" : " engine Black"));
        ASSERT_TRUE(b.setPosition(fen));
        ASSERT_LT(b.movenr, 20);
        const float early = evaluation(b, w, ps, 0.0f, engineWhite);
        ASSERT_TRUE(b.setGamePosition(fen));
        ASSERT_EQ(b.movenr, c.movenr);
        const float late = evaluation(b, w, ps, 0.0f, engineWhite);
        // From the side to move's point of view, against the engine's side.
        const float againstEngine = ownPawns ? c.term / 4.0f : 0.0f;
        const float whiteView = engineWhite ? againstEngine : -againstEngine;
        EXPECT_NEAR(late - early, b.wturn ? whiteView : -whiteView, 1e-6f);
      }
    }
  }
}

// The pawn race in a king-and-pawn ending with one passed pawn and the
// defending king inside its square. A rook pawn wins only when its king
// covers the promotion square from another file (a king in front of its
// rook pawn blocks it); a pawn on files b to g also wins when its king
// stands in front of it in the opposition with the defender to move.
// Material 1, tempo 0.1, the race 24 / 4 = 6; every slot weight silenced.
TEST(EvaluationSwitches, PawnRaceOnTheKingsFiles) {
  struct Case {
    const char* fen;
    float expected;
  };
  const Case cases[] = {
      {"8/1K6/8/P2k4/8/8/8/8 w - - 0 1", 7.1f},    // Kb7 covers a8 from the b-file
      {"1K6/8/8/P2k4/8/8/8/8 w - - 0 1", 7.1f},    // Kb8 stands on a8's rank
      {"8/K7/8/P2k4/8/8/8/8 w - - 0 1", 1.1f},     // Ka7 covers a8 from the pawn's file
      {"8/8/8/8/4K2p/8/6k1/8 w - - 0 1", -6.9f},   // Kg2 covers h1 from the g-file
      {"8/8/8/8/4K2p/8/7k/8 w - - 0 1", -0.9f},    // Kh2: on the pawn's file
      {"4k3/8/4K3/8/4P3/8/8/8 b - - 0 1", -6.9f},  // opposition, Black to move: 7.1 for White
      {"4k3/8/4K3/8/4P3/8/8/8 w - - 0 1", 1.1f},   // the same with White to move
      {"8/8/8/4p3/8/4k3/8/4K3 w - - 0 1", -6.9f},  // Black's mirror, White to move
      {"8/8/8/4p3/8/4k3/8/4K3 b - - 0 1", 1.1f},
  };
  const EvalWeights w = silentWeights();
  PawnStructure ps;
  for (const Case& c : cases) {
    ASSERT_TRUE(board().setPosition(c.fen)) << c.fen;
    EXPECT_NEAR(evaluation(board(), w, ps, 0.0f, true), c.expected, 1e-5f) << c.fen;
  }
}

// Two positions with the same grid and side to move that differ in castling
// rights (any of the four, White's only, Black's only) never share a cached
// score: the second is evaluated afresh and gets its own score.
TEST(EvalCacheRights, PositionsDifferingOnlyInCastlingRightsAreEvaluatedApart) {
  auto fenWith = [](int rights) {
    std::string castling;
    if (rights & 1) castling += 'K';
    if (rights & 2) castling += 'Q';
    if (rights & 4) castling += 'k';
    if (rights & 8) castling += 'q';
    if (castling.empty()) castling = "-";
    return "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w " + castling + " - 0 1";
  };
  const EvalWeights w;
  PawnStructure ps;
  EvalCache cache;
  Chessboard& b = board();
  int computed = 0;
  for (int first = 0; first < 16; ++first) {
    for (int second = 0; second < 16; ++second) {
      if (first == second) continue;
      SCOPED_TRACE(fenWith(first) + " then " + fenWith(second));
      cache.clear();
      ASSERT_TRUE(b.setPosition(fenWith(first)));
      (void)cache.get(b, 0.0f, true, [&] { ++computed; return evaluation(b, w, ps, 0.0f, true); });
      ASSERT_TRUE(b.setPosition(fenWith(second)));
      const float fresh = evaluation(b, w, ps, 0.0f, true);
      const int before = computed;
      EXPECT_EQ(cache.get(b, 0.0f, true, [&] { ++computed; return evaluation(b, w, ps, 0.0f, true); }), fresh);
      EXPECT_EQ(computed, before + 1) << "the cached score of other castling rights was used";
    }
  }
}

}  // namespace
}  // namespace orv
