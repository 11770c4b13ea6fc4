// The castling rules: which moves take rights away, where the rook goes,
// which rights a FEN set-up may grant, and the "both rights lost" test.
#include <gtest/gtest.h>

#include <string>

#include "board/castling.h"
#include "board/fen_text.h"
#include "board_helpers.h"

namespace orv::test {
namespace {

// The castling field of the board's FEN.
std::string rightsField(const Chessboard& b) {
  std::istringstream in(fenText(b));
  std::string field;
  for (int i = 0; i < 3; ++i) in >> field;
  return field;
}

TEST(Castling, MovesOfKingOrRookAndRookCapturesTakeRightsAway) {
  const std::string corners = "r3k2r/8/8/8/8/8/1B6/R3K2R";
  struct Case {
    std::string fen, move, rightsAfter;
  } cases[] = {
      {corners + " w KQkq - 0 1", "e1f1", "kq"},    // the king steps: both of White's go
      {corners + " w KQkq - 0 1", "e1g1", "kq"},    // castling is a king move too
      {corners + " w KQkq - 0 1", "e1c1", "kq"},
      {corners + " w KQkq - 0 1", "h1h2", "Qkq"},   // a rook leaves its corner
      {corners + " w KQkq - 0 1", "a1a2", "Kkq"},
      {corners + " w KQkq - 0 1", "h1h8", "Qq"},    // leaves h1 and takes the rook on h8
      {corners + " w KQkq - 0 1", "a1a8", "Kk"},
      {corners + " w KQkq - 0 1", "b2h8", "KQq"},   // a bishop takes a rook in its corner
      {corners + " w KQkq - 0 1", "b2c3", "KQkq"},  // any other move keeps them
      {corners + " b KQkq - 0 1", "e8d8", "KQ"},
      {corners + " b KQkq - 0 1", "e8g8", "KQ"},
      {corners + " b KQkq - 0 1", "h8h1", "Qq"},
      {corners + " b KQkq - 0 1", "a8a1", "Kk"},
      {corners + " w Kq - 0 1", "a1a8", "K"},       // a right already gone stays gone
  };
  for (const Case& c : cases) {
    auto b = boardFrom(c.fen);
    const std::string before = rightsField(*b);
    play(*b, c.move);
    EXPECT_EQ(rightsField(*b), c.rightsAfter) << c.fen << " " << c.move;
    EXPECT_EQ(b->wcastleshort, c.rightsAfter.find('K') != std::string::npos) << c.move;
    EXPECT_EQ(b->bcastlelong, c.rightsAfter.find('q') != std::string::npos) << c.move;
    b->undoMove();
    EXPECT_EQ(rightsField(*b), before) << c.fen << " " << c.move << " taken back";
  }
}

TEST(Castling, TheRookCrossesToTheSquareBesideTheKing) {
  for (const CastlingSide& side : CASTLING_SIDES) {
    const bool white = side.row == 2;
    const bool kingside = side.right == WHITE_SHORT || side.right == BLACK_SHORT;
    auto b = boardFrom(std::string("r3k2r/8/8/8/8/8/8/R3K2R ") + (white ? "w" : "b") + " KQkq - 0 1");
    Move* m = b->movetable.getCastle(white, kingside);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dcol, side.kingToCol);
    EXPECT_EQ(castlingRookFromCol(*m), side.rookFromCol);
    EXPECT_EQ(castlingRookToCol(*m), side.rookToCol);
    ASSERT_TRUE(b->doMove(m));
    EXPECT_EQ(b->board[side.row][side.kingToCol], side.king) << side.fenLetter;
    EXPECT_EQ(b->board[side.row][side.rookToCol], side.rook) << side.fenLetter;
    EXPECT_EQ(b->board[side.row][side.rookFromCol], '.') << side.fenLetter;
    EXPECT_EQ(b->board[side.row][KING_HOME_COL], '.') << side.fenLetter;
    b->undoMove();
    EXPECT_TRUE(homeSquaresHeld(b->board, side)) << side.fenLetter;
    EXPECT_EQ(b->board[side.row][side.rookToCol], '.') << side.fenLetter;
  }
}

TEST(Castling, ASetUpGrantsARightOnlyWithKingAndRookAtHome) {
  struct Case {
    std::string fen, rights;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "KQkq"},
      {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", "Qkq"},  // the h1 rook is on g1
      {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "KQk"},  // the a8 rook is on b8
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "kq"},    // the white king is on f1
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "Kq"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(rightsField(*boardFrom(c.fen)), c.rights) << c.fen;
}

TEST(Castling, BothRightsLostNeedsBothBeforeAndNoneAfter) {
  struct Case {
    int before, after;
    bool white, lost;
  } cases[] = {
      {ALL_RIGHTS, BLACK_SHORT | BLACK_LONG, true, true},    // White's king moved
      {ALL_RIGHTS, WHITE_LONG | BLACK_SHORT | BLACK_LONG, true, false},  // one is left
      {WHITE_LONG | BLACK_SHORT | BLACK_LONG, BLACK_SHORT | BLACK_LONG, true, false},  // only one held
      {ALL_RIGHTS, WHITE_SHORT | WHITE_LONG, false, true},
      {ALL_RIGHTS, BLACK_SHORT | BLACK_LONG, false, false},  // Black keeps both
      {0, 0, true, false},
      {0, 0, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bothRightsLost(rightsOf(c.before), rightsOf(c.after), c.white), c.lost)
        << c.before << " -> " << c.after << (c.white ? " white" : " black");
  for (int i = 0; i < 16; ++i) {
    const CastleStatus s = rightsOf(i);
    EXPECT_EQ(rightsIndex(s.wsc == 1, s.wlc == 1, s.bsc == 1, s.blc == 1), i);
  }
}

}  // namespace
}  // namespace orv::test
