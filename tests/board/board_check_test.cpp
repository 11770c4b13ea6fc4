// The board's self-check: its rebuild of the attack maps against counts
// worked by hand, every kind of drift in the incremental state named, and
// (with asserts on) a drifted board stopped at its next make.
#include <cstring>

#include "board/board_check.h"
#include "board_helpers.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

using test::boardFrom;
using test::play;

TEST(BoardCheck, AttacksFromGridCountedByHand) {
  struct Case {
    const char* fen;
    bool white;
    const char* square;
    int32_t count;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, "a3", 2},   // b2, Nb1
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, "f3", 3},   // e2, g2, Ng1
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, "d2", 4},   // Bc1, Qd1, Ke1, Nb1
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, "a1", 0},   // nothing defends the corner
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "f6", 3},  // e7, g7, Ng8
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "d4", 0},
      // A rook's ray stops at the first piece, the piece's square included.
      {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", true, "d4", 1},
      {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", true, "e4", 0},
      {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", false, "e4", 1},  // the rook, not the pawn
      {"4k3/8/8/8/R2p3r/8/8/4K3 w - - 0 1", false, "c3", 1},  // the pawn takes towards rank 1
      // A queen on a1 and a bishop behind a pawn on the long diagonal.
      {"4k3/8/8/8/8/8/1P6/Q3K3 w - - 0 1", true, "b2", 1},
      {"4k3/8/8/8/8/8/1P6/Q3K3 w - - 0 1", true, "c3", 1},  // the pawn only: the queen stops at b2
      {"4k3/8/8/8/8/8/1P6/Q3K3 w - - 0 1", true, "a8", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.square);
    auto b = boardFrom(c.fen);
    int32_t map[12][12];
    attacksFromGrid(b->board, c.white, map);
    const int row = c.square[1] - '1' + 2, col = c.square[0] - 'a' + 2;
    EXPECT_EQ(map[row][col], c.count);
    // And the board's own map agrees.
    EXPECT_EQ((c.white ? b->wthreats : b->bthreats)[row][col], c.count);
  }
}

// Each piece of incremental state, put out of step with the grid, is named;
// putting it back makes the board consistent again.
TEST(BoardCheck, NamesEachKindOfDrift) {
  auto b = boardFrom("r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 8");
  play(*b, "d4e5 c6e5 f3e5");
  ASSERT_EQ(boardInconsistency(*b), nullptr);
  Chessboard& cb = *b;
  struct Case {
    const char* fault;
    void (*drift)(Chessboard&);  // applied twice: the second undoes the first
  };
  const Case cases[] = {
      {"position key", [](Chessboard& x) { x.hashKey[x.movenr - 1] ^= 1; }},
      {"white attack map", [](Chessboard& x) { x.wthreats[5][5] ^= 1; }},
      {"black attack map", [](Chessboard& x) { x.bthreats[9][9] ^= 1; }},
      {"black attack map", [](Chessboard& x) { x.bthreats[0][4] ^= 1; }},  // an attack on the frame
      {"slider-ray map", [](Chessboard& x) { x.sliderRays[x.movenr][4][4] ^= 1; }},
      {"white material", [](Chessboard& x) { x.whiteMaterial = -x.whiteMaterial; }},
      {"black material", [](Chessboard& x) { x.blackMaterial = -x.blackMaterial; }},
      {"white king square", [](Chessboard& x) { x.wkingcol ^= 1; }},
      {"black king square", [](Chessboard& x) { x.bkingrow ^= 1; }},
      {"castling flags", [](Chessboard& x) { x.bcastlelong = !x.bcastlelong; }},
      {"move list length", [](Chessboard& x) {
         static Move* kept = nullptr;
         if (kept == nullptr) {
           kept = x.movelist.back();
           x.movelist.pop_back();
         } else {
           x.movelist.push_back(kept);
           kept = nullptr;
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    c.drift(cb);
    const char* fault = boardInconsistency(cb);
    EXPECT_STREQ(fault, c.fault);
    c.drift(cb);
    EXPECT_EQ(boardInconsistency(cb), nullptr);
  }
  // Without keys (inside the legality test) the key is not compared.
  cb.hashKey[cb.movenr - 1] ^= 1;
  cb.hash = false;
  EXPECT_EQ(boardInconsistency(cb), nullptr);
  cb.hash = true;
  cb.hashKey[cb.movenr - 1] ^= 1;
}

// A castling right whose rook has left is caught even when the flags and
// their history agree.
TEST(BoardCheck, RightWithoutItsRook) {
  auto b = boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  ASSERT_EQ(boardInconsistency(*b), nullptr);
  std::swap(b->board[2][9], b->board[3][9]);  // h1 rook to h2, everything else rebuilt
  b->findThreats(0);
  b->hashKey[b->movenr - 1] = hashKey(b->board, b->wturn);
  EXPECT_STREQ(boardInconsistency(*b), "castling right without its king and rook at home");
}

#ifndef NDEBUG
// With asserts on, doMove and undoMove check the board: a drifted material
// sum stops the program at the next make, with the fault named on stderr.
TEST(BoardCheckDeathTest, DebugBuildsStopAtTheNextMake) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto b = boardFrom("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  b->whiteMaterial += 1.0f;
  Move* m = test::findMove(*b, "a1a2");
  ASSERT_NE(m, nullptr);
  EXPECT_DEATH(
      {
        for (int64_t i = 0; i < CHECK_INTERVAL; ++i) {
          b->doMove(m);
          b->undoMove();
        }
      },
      "board self-check failed after (doMove|undoMove): white material");
}
#endif

}  // namespace
}  // namespace orv
