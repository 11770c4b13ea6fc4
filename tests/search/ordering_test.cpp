// Move-ordering scores, the exact QuickSort steps and the lazy sort.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::legalMove;
using testing::quietEngine;

// Scores one move alone (a one-move list is scored but not sorted).
float scoreOf(Orv& e, Move* m, int ply) {
  e.cb->listChecks[0] = false;  // the lone move gives no check
  Move* list[2] = {m, nullptr};
  e.templistSort(list, ply, 1);
  return m->score;
}

TEST(MoveOrdering, ScoresOfSingleMoves) {
  // Worked by hand: destination and origin terms, x 1.5, piece terms,
  // minus 2.37 x the initial history 0.01.
  struct Case {
    const char* fen;
    const char* move;
    float expected;
  };
  const Case cases[] = {
      // Pawn takes an undefended queen: -(9 + 2.27); its origin is attacked
      // once and defended once: -1/1.71; d-file pawn: -0.07.
      {"4k3/8/8/3q4/4P3/3P4/8/4K3 w - - 0 1", "e4d5", (-(9.0f + 2.27f) - 1.0f / 1.71f) * 1.5f - 0.07f - 0.0237f},
      // Queen takes a pawn defended once, attacked twice: -((1 - 9) + 2.66) = +5.34;
      // queen centre term (0.5 + 0.5) / 32.
      {"4k3/8/4p3/3p4/5N2/8/8/3QK3 w - - 0 1", "d1d5", 5.34f * 1.5f + 1.0f / 32.0f - 0.0237f},
      // Quiet rook move to a square attacked by a pawn, covered only by the
      // rook itself: +5; centre term (0.5 + 3.5) / 26.
      {"4k3/8/1p6/8/8/8/8/R3K3 w - - 0 1", "a1a5", 5.0f * 1.5f + 4.0f / 26.0f - 0.0237f},
      // King move with full material: +0.1.
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e1e2", 0.1f - 0.0237f},
      // a-file pawn to a free square: the frame on its left counts as occupied.
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a3", -0.08f * 1.5f - 0.0237f},
      // Castling: -0.25.
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1", -0.25f - 0.0237f},
      // Promotion to a queen on a free square: -(9 - 1); the frame squares
      // diagonally ahead count as occupied (-0.08).
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -0.08f * 1.5f - 8.0f - 0.0237f},
      // Black knight b8-c6: centrality read from Black's side, (2 - -4) x 0.1;
      // c6 is covered by two pawns besides the knight: -0.05.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "b8c6", -0.6f - 0.05f - 0.0237f},
  };
  auto e = quietEngine(1000);
  for (const auto& c : cases) {
    Chessboard& b = boardAt(c.fen);
    e->set(b, 4);
    Move* m = legalMove(b, c.move);
    ASSERT_NE(m, nullptr) << c.move;
    EXPECT_NEAR(scoreOf(*e, m, 1), c.expected, 1e-4f) << c.fen << " " << c.move;
  }
}

TEST(MoveOrdering, KillerHistoryAndDeepPlies) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  e->set(b, 6);
  Move* m = legalMove(b, "f1c4");
  ASSERT_NE(m, nullptr);
  const float plain = scoreOf(*e, m, 2);
  e->killermoves.add(m, 2);
  e->killermoves.add(m, 2);
  EXPECT_NEAR(scoreOf(*e, m, 2), plain - 0.73f * 1.5f, 1e-5f);
  // From ply index 20 on: no killer, and the history reads 0.
  e->killermoves.add(m, 20);
  EXPECT_NEAR(scoreOf(*e, m, 20), plain + 2.37f * 0.01f, 1e-5f);
  // A history entry lowers the score by 2.37 per unit.
  e->history.add(m, 21.0f, 2);
  e->killermoves = KillerMoves();
  EXPECT_NEAR(scoreOf(*e, m, 2), plain - 2.37f * (e->history.get(m, 2) - 0.01f), 1e-5f);
}

TEST(MoveOrdering, TableMovesLead) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  e->set(b, 6);
  Move* best = legalMove(b, "h2h3");
  Move* second = legalMove(b, "a2a3");
  e->storeHash(0.0f, 3, best, HashValue::PVNODE, second);
  Move* list[Orv::MAX_MOVES];
  const int n = b.legalMoves(list);
  e->templistSort(list, 0, n);
  EXPECT_EQ(list[0], best);
  EXPECT_EQ(list[0]->score, -100.0f);
  EXPECT_EQ(list[1], second);
  EXPECT_EQ(list[1]->score, -90.0f);
  for (int i = 1; i < n; ++i) EXPECT_LE(list[i - 1]->score, list[i]->score);
  // An empty list is left alone.
  list[0]->score = 42.0f;
  e->templistSort(list, 0, 0);
  EXPECT_EQ(list[0]->score, 42.0f);
}

TEST(MoveOrdering, QuickSortSteps) {
  // Strict comparisons exchange equal scores: the order of ties is fixed by the steps.
  struct Case {
    std::vector<float> scores;
    std::vector<int> order;  // indexes of the input after sorting
  };
  const Case cases[] = {
      {{3, 1, 2}, {1, 2, 0}},
      {{1, 1, 1}, {2, 1, 0}},
      {{2, 1, 2, 1}, {3, 1, 0, 2}},
      {{5}, {0}},
      {{0, 0}, {1, 0}},
  };
  for (const auto& c : cases) {
    std::vector<Move> moves;
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
      moves.emplace_back(2, 2 + static_cast<int>(i), 3, 2, 'p', '.', ' ', false, false, false);
      moves.back().score = c.scores[i];
    }
    std::vector<Move*> list;
    for (auto& m : moves) list.push_back(&m);
    Orv::QuickSort(list.data(), 0, static_cast<int>(list.size()) - 1);
    for (std::size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(list[i], &moves[static_cast<std::size_t>(c.order[i])]) << "case size " << c.scores.size() << " at " << i;
  }
}

// QuickSort as first written, with both scans held inside [lo, hi].
void boundedQuickSort(std::vector<Move*>& a, int lo, int hi) {
  while (lo < hi) {
    const float pivot = a[static_cast<std::size_t>((lo + hi) / 2)]->score;
    int i = lo, j = hi;
    while (i <= j) {
      while (i < hi && a[static_cast<std::size_t>(i)]->score < pivot) ++i;
      while (j > lo && pivot < a[static_cast<std::size_t>(j)]->score) --j;
      if (i <= j) std::swap(a[static_cast<std::size_t>(i++)], a[static_cast<std::size_t>(j--)]);
    }
    if (lo < j) boundedQuickSort(a, lo, j);
    lo = i;
  }
}

TEST(MoveOrdering, QuickSortStepsMatchBoundedScans) {
  // Rows full of ties (and of both zeros) of every length up to 70: the
  // unbounded scans must leave every move where the bounded ones do.
  std::mt19937 rng(12345);
  const float values[] = {0.0f, -0.0f, 1.0f, -1.5f, 2.0f, 0.25f};
  for (int n = 1; n <= 70; ++n) {
    for (int round = 0; round < 20; ++round) {
      std::vector<Move> moves;
      for (int i = 0; i < n; ++i) {
        moves.emplace_back(2, 2, 3, 2, 'p', '.', ' ', false, false, false);
        moves.back().score = values[rng() % (round % 2 == 0 ? 2 : 6)];
      }
      std::vector<Move*> expected, actual;
      for (auto& m : moves) expected.push_back(&m);
      actual = expected;
      boundedQuickSort(expected, 0, n - 1);
      Orv::QuickSort(actual.data(), 0, n - 1);
      ASSERT_EQ(actual, expected) << "length " << n << " round " << round;
    }
  }
}

// What the search does between handing out a row's first move and its
// second: it plays the move, and below it the same move instances are
// generated again in other positions, which rewrites the board's check
// flags (here: every flag of the row turned over); a move that raised alpha
// gains history at the row's ply.
void searchBelow(Orv& e, Chessboard& b, Move* first, int n) {
  ASSERT_TRUE(b.doMove(first));
  Move** replies = e.movelists[2].data();
  if (b.legalMoves(replies) > 0) {
    ASSERT_TRUE(b.doMove(replies[0]));
    b.legalMoves(e.movelists[3].data());
    b.undoMove();
  }
  b.undoMove();
  for (int i = 0; i < n; ++i) b.listChecks[static_cast<std::size_t>(i)] = !b.listChecks[static_cast<std::size_t>(i)];
  e.history.add(first, 5.0f, 1);
}

TEST(MoveOrdering, LazyOrderMatchesTheFullSort) {
  // Positions with many equal scores (ties are where a different sort
  // would differ), with checks, and a table move; read move by move.
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
      "8/8/8/3k4/8/8/3r4/3KQ3 w - - 0 1",
      "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    auto e = quietEngine(1000);
    Chessboard& b = boardAt(fen);
    e->set(b, 6);
    Move* sorted[Orv::MAX_MOVES];
    const int n = b.legalMoves(sorted);
    if (n > 1) e->storeHash(0.0f, 3, sorted[n - 1], HashValue::PVNODE, nullptr);
    e->history.add(sorted[0], 7.0f, 1);
    std::vector<Move*> reference(sorted, sorted + n);
    e->templistSort(sorted, 1, n);
    // The moves now hold their scores: the reference sort must agree.
    boundedQuickSort(reference, 0, n - 1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], reference[static_cast<std::size_t>(i)]) << fen << " at " << i;

    Move** row = e->movelists[1].data();
    ASSERT_EQ(b.legalMoves(row), n);
    std::map<const Move*, bool> checkAtGeneration;
    for (int i = 0; i < n; ++i) checkAtGeneration[row[i]] = b.listChecks[static_cast<std::size_t>(i)];
    e->orderMoves(row, 1, n);
    for (int i = 0; i < n; ++i) {
      Move* m = e->orderedMove(1, i);
      EXPECT_EQ(m, sorted[i]) << fen << " at " << i;
      EXPECT_EQ(e->orderedCheck(1, i), checkAtGeneration[m]) << fen << " at " << i;
      if (i == 0) searchBelow(*e, b, m, n);
    }
  }
}

TEST(MoveOrdering, KillerWeightedBeyondTheTableMove) {
  // With a killer weight this large the killer sorts before the table move,
  // so the table move must not be handed out first unscored.
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  e->set(b, 6);
  Move* best = legalMove(b, "h2h3");
  Move* killer = legalMove(b, "a2a3");
  e->storeHash(0.0f, 3, best, HashValue::PVNODE, nullptr);
  e->killermoves.add(killer, 1);
  e->killermoves.add(killer, 1);
  e->sort[0] = 100.0f;
  Move** row = e->movelists[1].data();
  const int n = b.legalMoves(row);
  e->orderMoves(row, 1, n);
  EXPECT_EQ(e->orderedMove(1, 0), killer);
  EXPECT_EQ(e->orderedMove(1, 1), best);
}

}  // namespace
}  // namespace orv
