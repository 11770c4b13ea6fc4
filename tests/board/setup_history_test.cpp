// Positions set up from FEN, with the made-up history that stands for the
// moves played before them: the legal moves and the perft counts are those of
// the position the FEN describes (Debian stockfish's `go perft` as the
// oracle), whatever the move counters say; no rule that reads the last move
// finds an en-passant right the FEN does not give; and generating moves never
// changes the board.
#include <algorithm>
#include <cstring>

#include "board_helpers.h"
#include "book/polyglot.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

// Everything generation must leave as it found it.
struct State {
  char grid[12][12];
  int32_t w[12][12], bl[12][12];
  int64_t key;
  int movenr, movecount, wkr, wkc, bkr, bkc;
  std::size_t moves;
  float wm, bm;
  bool wturn;
  explicit State(const Chessboard& b) {
    std::memcpy(grid, b.board, sizeof grid);
    std::memcpy(w, b.wthreats, sizeof w);
    std::memcpy(bl, b.bthreats, sizeof bl);
    key = b.getHashKey();
    movenr = b.movenr; movecount = b.movecount;
    wkr = b.wkingrow; wkc = b.wkingcol; bkr = b.bkingrow; bkc = b.bkingcol;
    moves = b.movelist.size();
    wm = b.whiteMaterial; bm = b.blackMaterial; wturn = b.wturn;
  }
  bool sameAs(const State& o, bool countToo) const {
    return std::memcmp(grid, o.grid, sizeof grid) == 0 && std::memcmp(w, o.w, sizeof w) == 0 &&
           std::memcmp(bl, o.bl, sizeof bl) == 0 && key == o.key && movenr == o.movenr &&
           (!countToo || movecount == o.movecount) && wkr == o.wkr && wkc == o.wkc && bkr == o.bkr &&
           bkc == o.bkc && moves == o.moves && wm == o.wm && bm == o.bm && wturn == o.wturn;
  }
};

std::string sortedTexts(std::vector<Move*> moves) {
  std::vector<std::string> t;
  for (const Move* m : moves) t.push_back(coordinateText(*m));
  std::sort(t.begin(), t.end());
  std::string s;
  for (const auto& x : t) s += (s.empty() ? "" : " ") + x;
  return s;
}

struct Case {
  const char* fen;
  const char* moves;               // stockfish's perft 1 moves, sorted
  std::vector<uint64_t> counts;    // stockfish's perft, depth 1, 2, ...
  int movenr;                      // the game's ply count plus one (history capped)
};

// A half-move clock of 0 and a full-move number of 2 or more: the history
// before the position ends in a pawn move. A pawn of the side to move on the
// b-file of its fifth rank (White b5, Black b4) is where a made-up double push
// on the a-file would hand out an en-passant capture onto whatever stands on
// a5/a4 (the own king, an enemy knight, nothing). Controls: the same with a
// non-zero clock, and en-passant squares the FEN does give.
const Case CASES[] = {
    {"4k3/8/8/KP6/8/8/8/7r w - - 0 2", "a5a4 a5a6 a5b4 a5b6 b5b6", {5, 95, 516, 9700}, 3},
    {"7R/8/8/8/kp6/8/8/4K3 b - - 0 2", "a4a3 a4a5 a4b3 a4b5 b4b3", {5, 95, 516, 9700}, 4},
    {"rnbqkbnr/ppp2ppp/8/1P1pp3/8/8/P1PPPPPP/RNBQKBNR w KQkq - 0 3",
     "a2a3 a2a4 b1a3 b1c3 b5b6 c1a3 c1b2 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g1f3 g1h3 g2g3 g2g4 h2h3 h2h4",
     {21, 778, 17782}, 5},
    {"rnbqkbnr/pppp1ppp/8/8/1p1PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
     "a7a5 a7a6 b4b3 b7b5 b7b6 b8a6 b8c6 c7c5 c7c6 d7d5 d7d6 d8e7 d8f6 d8g5 d8h4 e8e7 f7f5 f7f6 f8c5 f8d6 f8e7 "
     "g7g5 g7g6 g8e7 g8f6 g8h6 h7h5 h7h6",
     {28, 1033, 30252}, 6},
    {"4k3/8/8/1P6/8/8/8/4K3 w - - 0 5", "b5b6 e1d1 e1d2 e1e2 e1f1 e1f2", {6, 30, 225, 1474}, 9},
    {"4k3/8/8/nP6/8/8/8/4K3 w - - 0 2", "b5b6 e1d1 e1d2 e1e2 e1f1 e1f2", {6, 54, 396, 4298}, 3},
    {"4k3/8/8/8/Np6/8/8/4K3 b - - 0 9", "b4b3 e8d7 e8d8 e8e7 e8f7 e8f8", {6, 54, 396, 4298}, 18},
    {"4k3/8/8/KP6/8/8/8/7r w - - 7 40", "a5a4 a5a6 a5b4 a5b6 b5b6", {5, 95, 516, 9700}, 79},
    {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 2", "b5a6 b5b6 e1d1 e1d2 e1e2 e1f1 e1f2", {7, 41, 300, 2173}, 3},
    {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "b4a3 b4b3 e8d7 e8d8 e8e7 e8f7 e8f8", {7, 41, 300, 2173}, 3},
};

TEST(SetUpHistory, MovesAndPerftAreThoseOfTheFenPosition) {
  auto b = test::startBoard();
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.fen);
    for (const bool game : {true, false}) {
      SCOPED_TRACE(game ? "with the move counters" : "without them");
      std::string error;
      ASSERT_TRUE(game ? b->setGamePosition(c.fen, &error) : b->setPosition(c.fen, &error)) << error;
      if (game) {
        EXPECT_EQ(b->movenr, c.movenr);
      }
      const State before(*b);
      EXPECT_EQ(sortedTexts(b->legalMoves()), c.moves);
      EXPECT_TRUE(State(*b).sameAs(before, true)) << "the list form changed the board" << b->toString();
      Move* array[Chessboard::MOVE_LIST_SIZE];
      const int n = b->legalMoves(array);
      EXPECT_EQ(sortedTexts(std::vector<Move*>(array, array + n)), c.moves);
      EXPECT_TRUE(State(*b).sameAs(before, false)) << "the array form changed the board" << b->toString();
      b->goodCaptures(array);
      EXPECT_EQ(b->checkMate(), 0);
      EXPECT_TRUE(State(*b).sameAs(before, false)) << "capture generation changed the board" << b->toString();
      // The book key reads the last move for a double push: there is none
      // unless the FEN names an en-passant square.
      const polyglot::CastlingRights rights{b->wcastleshort, b->wcastlelong, b->bcastleshort, b->bcastlelong};
      const std::string fen = c.fen;
      const int pushCol = fen.find(" a6 ") != std::string::npos || fen.find(" a3 ") != std::string::npos ? 2 : 0;
      EXPECT_EQ(polyglot::key(*b), polyglot::key(b->board, b->wturn, rights, pushCol));
      for (std::size_t d = 1; d <= c.counts.size(); ++d)
        EXPECT_EQ(perft(*b, static_cast<int>(d)), c.counts[d - 1]) << "depth " << d;
      EXPECT_TRUE(State(*b).sameAs(before, false)) << "perft changed the board" << b->toString();
    }
  }
}

// The made-up history still counts for the fifty-move rule: a clock of c
// leaves 100 - c quiet plies before the draw, a clock of 0 a pawn move right
// before the position.
TEST(SetUpHistory, TheClockCountsForTheFiftyMoveRule) {
  const char* shuffle[4] = {"a1a2", "h8h7", "a2a1", "h7h8"};
  struct Clock {
    const char* fen;
    int quietPliesToDraw;
  };
  const Clock clocks[] = {
      {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 2", 100},
      {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 70", 100},
      {"4k2r/8/8/8/8/8/8/R3K3 w - - 37 70", 63},
      {"4k2r/8/8/8/8/8/8/R3K3 w - - 99 70", 1},
  };
  auto b = test::startBoard();
  for (const Clock& c : clocks) {
    SCOPED_TRACE(c.fen);
    ASSERT_TRUE(b->setGamePosition(c.fen));
    for (int k = 0; k < c.quietPliesToDraw; ++k) {
      EXPECT_FALSE(b->isDrawByFiftyMoves()) << "after " << k << " quiet plies";
      test::play(*b, shuffle[k % 4]);
    }
    EXPECT_TRUE(b->isDrawByFiftyMoves());
  }
}

// The legality test tries a move on the grid and takes it back. It puts back
// what stood on the squares it changed, not what the move record says stood
// there: a record that does not fit the position (en passant with no pawn to
// take, castling without the rook, a capture of another letter) leaves the
// board exactly as it was, through the gate and the test alike.
TEST(SetUpHistory, TheLegalityTestPutsBackWhatStoodThere) {
  struct Misfit {
    const char* fen;
    const char* what;
    Move* (*record)(const MoveTable&);
  };
  const Misfit misfits[] = {
      {"4k3/8/8/KP6/8/8/8/7r w - - 0 1", "b5xa6 e.p. onto the own king",
       [](const MoveTable& t) { return t.getEnPassant(true, 3, 2); }},
      {"4k3/8/8/1P6/8/8/8/4K3 w - - 0 1", "b5xa6 e.p. with a5 empty",
       [](const MoveTable& t) { return t.getEnPassant(true, 3, 2); }},
      {"4k3/8/8/1P6/8/8/8/r3K3 w - - 0 1", "the same with the king in check",
       [](const MoveTable& t) { return t.getEnPassant(true, 3, 2); }},
      {"4k3/8/8/8/Np6/8/8/4K3 b - - 0 1", "b4xa3 e.p. onto a knight",
       [](const MoveTable& t) { return t.getEnPassant(false, 3, 2); }},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "short castling without the rook",
       [](const MoveTable& t) { return t.getCastle(true, true); }},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "long castling without the rook",
       [](const MoveTable& t) { return t.getCastle(false, false); }},
      {"4k3/8/8/8/8/2n5/8/R3K3 w - - 0 1", "Ra1xa3 recorded as taking a rook on an empty square",
       [](const MoveTable& t) { return t.getMove(2, 2, 4, 2, 'r', 'R'); }},
      {"4k3/8/8/8/8/n7/8/R3K3 w - - 0 1", "Ra1xa3 recorded as taking a rook, a knight there",
       [](const MoveTable& t) { return t.getMove(2, 2, 4, 2, 'r', 'R'); }},
  };
  auto b = test::startBoard();
  for (const Misfit& c : misfits) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(b->setPosition(c.fen));
    Move* m = c.record(b->movetable);
    ASSERT_NE(m, nullptr);
    const State before(*b);
    (void)b->checkAfterMove(m);
    EXPECT_TRUE(State(*b).sameAs(before, true)) << b->toString();
    Move* list[Chessboard::MOVE_LIST_SIZE];
    b->resetMoves();
    b->addMove(list, m);
    EXPECT_TRUE(State(*b).sameAs(before, false)) << b->toString();
  }
}

}  // namespace
}  // namespace orv
