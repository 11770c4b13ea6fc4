// Leaf counts against the public perft tables (checked with tools/perft_oracle.sh),
// and the incremental state checked against a from-scratch rebuild after every
// make and take-back of a perft tree.
#include <algorithm>
#include <cstring>

#include "board/board_check.h"
#include "board_helpers.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

struct PerftCase {
  const char* fen;
  std::vector<uint64_t> counts;  // depth 1, 2, ...
};

const PerftCase PERFT_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890, 3894594}},
};

TEST(Perft, PublishedCounts) {
  for (const auto& c : PERFT_CASES) {
    auto b = test::boardFrom(c.fen);
    for (std::size_t d = 1; d <= c.counts.size(); ++d)
      EXPECT_EQ(perft(*b, static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
  }
}

struct Snapshot {
  char grid[12][12];
  int32_t w[12][12], bl[12][12];
  int64_t key;
  int movenr, wkr, wkc, bkr, bkc;
  std::size_t moves, rights;
  float wm, bm;
  bool wturn, f[4];
  explicit Snapshot(const Chessboard& b) {
    std::memcpy(grid, b.board, sizeof grid);
    std::memcpy(w, b.wthreats, sizeof w);
    std::memcpy(bl, b.bthreats, sizeof bl);
    key = b.getHashKey();
    movenr = b.movenr; wkr = b.wkingrow; wkc = b.wkingcol; bkr = b.bkingrow; bkc = b.bkingcol;
    moves = b.movelist.size(); rights = b.castleStatus.size();
    wm = b.whiteMaterial; bm = b.blackMaterial; wturn = b.wturn;
    f[0] = b.wcastleshort; f[1] = b.wcastlelong; f[2] = b.bcastleshort; f[3] = b.bcastlelong;
  }
  bool operator==(const Snapshot& o) const {
    return std::memcmp(grid, o.grid, sizeof grid) == 0 && std::memcmp(w, o.w, sizeof w) == 0 &&
           std::memcmp(bl, o.bl, sizeof bl) == 0 && key == o.key && movenr == o.movenr && wkr == o.wkr &&
           wkc == o.wkc && bkr == o.bkr && bkc == o.bkc && moves == o.moves && rights == o.rights && wm == o.wm &&
           bm == o.bm && wturn == o.wturn && std::memcmp(f, o.f, sizeof f) == 0;
  }
};

// The state after doMove must equal what a rebuild from the grid gives.
void checkAgainstRebuild(Chessboard& b, const std::string& where) {
  ASSERT_EQ(boardInconsistency(b), nullptr) << where << ": " << boardInconsistency(b);
  ASSERT_EQ(b.getHashKey(), hashKey(b.board, b.wturn)) << where;
  int32_t w[12][12], bl[12][12];
  std::memcpy(w, b.wthreats, sizeof w);
  std::memcpy(bl, b.bthreats, sizeof bl);
  Chessboard::SliderRayMap rays;
  std::memcpy(rays, b.sliderRays[b.movenr], sizeof rays);
  b.findThreats(0);
  ASSERT_EQ(std::memcmp(rays, b.sliderRays[b.movenr], sizeof rays), 0) << where << " slider rays";
  // The frame cells too: no attack is ever counted off the board, and the
  // make copies only the playing squares.
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      ASSERT_EQ(w[r][c], b.wthreats[r][c]) << where << " white map at " << r << "," << c;
      ASSERT_EQ(bl[r][c], b.bthreats[r][c]) << where << " black map at " << r << "," << c;
    }
  float wm = 0, bm = 0;
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      if (Chessboard::isWhitePiece(b.board[r][c])) wm += Chessboard::pieceVal(b.board[r][c]);
      if (Chessboard::isBlackPiece(b.board[r][c])) bm += Chessboard::pieceVal(b.board[r][c]);
    }
  ASSERT_EQ(wm, b.whiteMaterial) << where;
  ASSERT_EQ(bm, b.blackMaterial) << where;
  ASSERT_EQ(b.board[b.wkingrow][b.wkingcol], 'k') << where;
  ASSERT_EQ(b.board[b.bkingrow][b.bkingcol], 'K') << where;
  ASSERT_EQ(b.movelist.size() + 1, b.castleStatus.size()) << where;
}

void walk(Chessboard& b, int depth, std::string line) {
  if (depth == 0) return;
  const std::vector<Move*> moves = b.legalMoves();
  // The flags as each form left them in the board's listChecks.
  std::vector<bool> listChecks, arrayChecks;
  for (std::size_t i = 0; i < moves.size(); ++i) listChecks.push_back(b.listChecks[i]);
  Move* array[256];
  ASSERT_EQ(b.legalMoves(array), static_cast<int>(moves.size()));
  for (std::size_t i = 0; i < moves.size(); ++i) {
    ASSERT_EQ(array[i], moves[i]) << "both forms, same order";
    arrayChecks.push_back(b.listChecks[i]);
  }
  // The good captures: each one of the legal moves, with the same flag.
  Move* captures[256];
  const int nc = b.goodCaptures(captures);
  for (int i = 0; i < nc; ++i) {
    const auto at = std::find(moves.begin(), moves.end(), captures[i]);
    ASSERT_TRUE(at != moves.end()) << line << " good capture " << coordinateText(*captures[i]) << " is legal";
    ASSERT_EQ(b.listChecks[static_cast<std::size_t>(i)], listChecks[static_cast<std::size_t>(at - moves.begin())])
        << line << " " << coordinateText(*captures[i]) << " check flag of the good captures";
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    Move* m = moves[i];
    const Snapshot before(b);
    const std::string here = line + " " + coordinateText(*m);
    b.doMove(m);
    checkAgainstRebuild(b, here);
    // The check flag, against the position after the move.
    ASSERT_EQ(listChecks[i], b.isCheck()) << here << " check flag of the list form";
    ASSERT_EQ(arrayChecks[i], b.isCheck()) << here << " check flag of the array form";
    walk(b, depth - 1, here);
    b.undoMove();
    ASSERT_TRUE(Snapshot(b) == before) << "undo of" << here;
  }
}

TEST(Perft, IncrementalStateMatchesRebuildAtEveryNode) {
  for (const auto& c : PERFT_CASES) {
    auto b = test::boardFrom(c.fen);
    walk(*b, 3, c.fen);
  }
}

// Pins, discoveries and evasions, where the generators' gate reads lines
// from the kings instead of trying the move: every list and flag is checked
// as above, three plies deep.
TEST(Perft, PinsDiscoveriesAndEvasions) {
  const char* fens[] = {
      "3qk3/8/8/b7/8/2N5/3P4/4K2R w K - 0 1",           // a knight pinned on a diagonal
      "4k3/4r3/8/b7/8/8/3N4/R3K3 w Q - 0 1",            // in check, the blocker pinned
      "8/8/8/1k6/8/8/1K5r/8 w - - 0 1",                 // the king may not step back along the rank
      "4k3/8/8/8/8/5n2/8/R3r1K1 w - - 0 1",             // double check: only the king moves
      "4k3/8/8/8/3p4/4P3/8/4R1K1 w - - 0 1",            // a pawn discovers by taking, not by pushing
      "4k3/4r3/8/8/8/4R3/8/4K3 w - - 0 1",              // a rook pinned on its file takes the pinner
      "7k/6q1/8/8/3B4/8/1Q6/K7 w - - 0 1",              // a bishop between queens on the diagonal
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",           // castling into and out of check lines
  };
  for (const char* fen : fens) {
    auto b = test::boardFrom(fen);
    walk(*b, 3, fen);
  }
}

}  // namespace
}  // namespace orv
