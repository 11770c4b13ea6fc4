// staticExchange against a plain reference: the exchange played out on a
// copy of the grid, the least valuable attacker found by looking at the
// grid alone (no attack maps, no slider-ray map), each side free to stop.
// Every legal move, quiet or not, of every position of small perft trees
// and of positions built around x-rays and en passant.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "board/directions.h"
#include "search/strong_exchange.h"
#include "search/search_helpers.h"

namespace orv {
namespace {

using Grid = std::array<std::array<char, 12>, 12>;

bool sideOf(char c, bool white) { return white ? c > 'a' : c > '.' && c < 'a'; }

// The cell of the least valuable piece of `white` attacking (tr, tc), or
// {-1, -1}: pawns (the left one first), knights, the cheapest slider, the king.
std::pair<int, int> leastAttacker(const Grid& g, int tr, int tc, bool white) {
  const int pawnRow = white ? tr - 1 : tr + 1;
  for (int dc : {-1, 1})
    if (g[pawnRow][tc + dc] == (white ? 'p' : 'P')) return {pawnRow, tc + dc};
  for (const auto& j : directions::KNIGHT_JUMPS) {
    const int r = tr + j[0], c = tc + j[1];
    if (r >= 0 && r < 12 && c >= 0 && c < 12 && g[r][c] == (white ? 'n' : 'N')) return {r, c};
  }
  std::pair<int, int> best{-1, -1};
  int bestValue = 0;
  for (int d = 0; d < 8; ++d) {
    int r = tr + directions::QUEEN_RAYS[d][0], c = tc + directions::QUEEN_RAYS[d][1];
    while (g[r][c] == '.') {
      r += directions::QUEEN_RAYS[d][0];
      c += directions::QUEEN_RAYS[d][1];
    }
    const char p = g[r][c];
    if (!sideOf(p, white)) continue;
    const char kind = static_cast<char>(p | 0x20);
    if (kind != 'q' && kind != (d >= 4 ? 'b' : 'r')) continue;
    if (best.first < 0 || exchangeValue(p) < bestValue) {
      best = {r, c};
      bestValue = exchangeValue(p);
    }
  }
  if (best.first >= 0) return best;
  for (const auto& s : directions::KING_STEPS)
    if (g[tr + s[0]][tc + s[1]] == (white ? 'k' : 'K')) return {tr + s[0], tc + s[1]};
  return {-1, -1};
}

// What `white` wins by going on capturing on (tr, tc), free to stop at any point.
int exchangeFrom(Grid g, int tr, int tc, bool white) {
  const auto [r, c] = leastAttacker(g, tr, tc, white);
  if (r < 0) return 0;
  const int taken = exchangeValue(g[tr][tc]);
  g[tr][tc] = g[r][c];
  g[r][c] = '.';
  return std::max(0, taken - exchangeFrom(g, tr, tc, !white));
}

int referenceExchange(const Chessboard& b, const Move& m) {
  Grid g;
  for (int r = 0; r < 12; ++r) std::memcpy(g[r].data(), b.board[r], 12);
  int gain = exchangeValue(m.capture);
  char landing = m.piece;
  if (m.promote) {
    gain += exchangeValue(m.promotion) - exchangeValue(m.piece);
    landing = m.promotion;
  }
  if (m.enpassant) {
    g[m.orow][m.dcol] = '.';
    gain = exchangeValue(m.capture);
  }
  g[m.orow][m.ocol] = '.';
  g[m.drow][m.dcol] = landing;
  return gain - exchangeFrom(g, m.drow, m.dcol, !Chessboard::isWhitePiece(m.piece));
}

int compareTree(Chessboard& b, int depth) {
  int faults = 0;
  for (Move* m : b.legalMoves()) {
    const int expected = referenceExchange(b, *m);
    if (staticExchange(b, *m) != expected) {
      ADD_FAILURE() << m->toString() << ": " << staticExchange(b, *m) << " instead of " << expected << b.toString();
      ++faults;
    }
    if (depth > 1 && faults == 0) {
      EXPECT_TRUE(b.doMove(m));
      faults += compareTree(b, depth - 1);
      b.undoMove();
    }
  }
  return faults;
}

TEST(StrongExchange, EqualsTheExchangePlayedOutOnTheGrid) {
  struct Case {
    const char* fen;
    int depth;
  };
  const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 2},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2},
      // Batteries on a file and a diagonal, both sides; a rook behind a
      // pushed pawn; queens behind rooks.
      {"3r2k1/3r1pp1/1q6/3p4/2B5/1Q1R4/3R1PPP/6K1 w - - 0 1", 2},
      {"1k1r4/1b1r4/8/3p4/4P3/2B5/1B1R4/3RK3 w - - 0 1", 2},
      // En passant beside a defended pawn, and through a line.
      {"4k3/8/8/2rpP3/8/8/8/4K2R w - d6 0 1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Chessboard& b = testing::boardAt(c.fen);
    EXPECT_EQ(compareTree(b, c.depth), 0);
  }
}

}  // namespace
}  // namespace orv
