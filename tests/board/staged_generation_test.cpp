// The strong search's staged generators against the board's legal list: at
// every node of perft trees the captures and the quiet moves, each kept when
// it leaves the king safe, are the legal moves exactly, the one-move check
// tests agree with the list's check flags, and the leaves are the published
// counts; and near the roots every stored
// move is pseudo-legal and safe exactly when it is one of the legal moves
// (the test a table move or a killer passes before it is searched).
#include <algorithm>
#include <array>
#include <set>

#include "board_helpers.h"

namespace orv {
namespace {

struct Case {
  const char* fen;
  int depth;
  uint64_t leaves;  // the published perft count at that depth
};

// Start, "Kiwipete", the rook ending, the promotions and castling tangle,
// the discovered checks, a middlegame; and en passant out of a pin, with a
// king that may not take it back.
const Case CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

// The moves the staged generators give and that keep the king safe.
std::vector<Move*> stagedMoves(Chessboard& b) {
  std::array<Move*, Chessboard::MAX_PSEUDO_MOVES + 1> list{};
  std::vector<Move*> out;
  for (int half = 0; half < 2; ++half) {
    const int n = half == 0 ? b.captureMoves(list.data(), true) : b.quietMoves(list.data());
    EXPECT_EQ(list[static_cast<std::size_t>(n)], nullptr);
    for (int i = 0; i < n; ++i) {
      Move* m = list[static_cast<std::size_t>(i)];
      EXPECT_TRUE(b.isPseudoLegal(m)) << m->toString() << b.toString();
      if (b.leavesKingSafe(m)) out.push_back(m);
    }
  }
  return out;
}

uint64_t stagedPerft(Chessboard& b, int depth, int storedMoveDepth, int& faults) {
  std::array<Move*, Chessboard::MOVE_LIST_SIZE> legal{};
  const int n = b.legalMoves(legal.data());
  const std::set<Move*> legalSet(legal.begin(), legal.begin() + n);
  std::vector<Move*> staged = stagedMoves(b);
  const std::set<Move*> stagedSet(staged.begin(), staged.end());
  if (stagedSet != legalSet || staged.size() != legalSet.size()) {
    ADD_FAILURE() << "staged moves differ from the legal ones" << b.toString();
    ++faults;
  }
  const Chessboard::CheckSquares squares = b.checkSquares();
  for (int i = 0; i < n; ++i) {
    Move* m = legal[static_cast<std::size_t>(i)];
    const bool flag = b.listChecks[static_cast<std::size_t>(i)];
    if (b.givesCheckQuick(m) != flag || b.givesCheckFrom(m, squares) != flag) {
      ADD_FAILURE() << "check flag of " << m->toString() << b.toString();
      ++faults;
    }
  }
  if (depth >= storedMoveDepth)
    for (const Move& stored : b.movetable.allMoves()) {
      Move* m = const_cast<Move*>(&stored);
      const bool playable = b.isPseudoLegal(m) && b.leavesKingSafe(m);
      if (playable != (legalSet.count(m) != 0)) {
        ADD_FAILURE() << m->toString() << (playable ? " passes, not legal" : " legal, refused") << b.toString();
        ++faults;
      }
    }
  if (depth == 1 || faults > 0) return staged.size();
  uint64_t leaves = 0;
  for (Move* m : staged) {
    EXPECT_TRUE(b.doMove(m));
    leaves += stagedPerft(b, depth - 1, storedMoveDepth, faults);
    b.undoMove();
  }
  return leaves;
}

TEST(StagedGeneration, MatchesTheLegalMovesOverPerftTrees) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.fen);
    auto b = test::boardFrom(c.fen);
    int faults = 0;
    EXPECT_EQ(stagedPerft(*b, c.depth, c.depth - 1, faults), c.leaves);
    EXPECT_EQ(faults, 0);
  }
}

// Positions where a stored move must be refused for one condition alone.
TEST(StagedGeneration, StoredMovesAreTestedOnTheirOwnConditions) {
  struct Line {
    const char* fen;
    const char* moves;  // played before the test
  };
  const Line lines[] = {
      // En passant right after the double push, and gone a move later.
      {"4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1", "a2a4"},
      {"4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1", "a2a4 e8d8 e1d1"},
      // The pawn taking en passant would bare its king to the rook.
      {"8/8/8/8/k2Pp2R/8/8/4K3 b - d3 0 1", ""},
      // Castling through an attacked square, and with the rook gone.
      {"r3k2r/8/8/8/8/8/8/R3K1rR w KQkq - 0 1", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h7 a8b8"},
      // Double pushes blocked in front, and on the far square.
      {"4k3/8/8/8/8/p7/P1P5/4K3 w - - 0 1", ""},
      {"4k3/8/8/8/2p5/8/P1P5/4K3 w - - 0 1", ""},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(std::string(l.fen) + " after " + l.moves);
    auto b = test::boardFrom(l.fen);
    test::play(*b, l.moves);
    const std::vector<Move*> legal = b->legalMoves();
    const std::set<Move*> legalSet(legal.begin(), legal.end());
    for (const Move& stored : b->movetable.allMoves()) {
      Move* m = const_cast<Move*>(&stored);
      EXPECT_EQ(b->isPseudoLegal(m) && b->leavesKingSafe(m), legalSet.count(m) != 0) << m->toString();
    }
    std::vector<Move*> staged = stagedMoves(*b);
    EXPECT_EQ(std::set<Move*>(staged.begin(), staged.end()), legalSet);
  }
}

}  // namespace
}  // namespace orv
