// The table that search threads share: moves named by number across boards,
// torn entries, generations, and the replacement rules.
#include <gtest/gtest.h>

#include <cstring>

#include "search/shared_table.h"
#include "search_helpers.h"

namespace orv {
namespace {

using testing::boardAt;

// Castling both ways, en passant, promotions with and without capture, and
// every piece moving and capturing.
constexpr const char* BUSY = "r3k2r/1P3ppp/2n5/3pP3/2B5/5N2/P4PPP/R2QK2R w KQkq d6 0 20";

// Every legal move stored by one board is read back as the same move of
// another board (each board has its own move instances).
TEST(SharedTable, EveryKindOfMoveCrossesBoards) {
  Chessboard& b = boardAt(BUSY);
  Chessboard other(".");
  SharedTable table(1 << 20);
  const std::vector<Move*> moves = b.legalMoves();
  ASSERT_GT(moves.size(), 40u);
  int64_t key = 0x1234567;
  for (std::size_t i = 0; i < moves.size(); ++i, key += 0x9E3779B97F4A7C15LL) {
    const Move* next = moves[(i + 1) % moves.size()];
    table.store(key, moves[i], next, 0.25f * static_cast<float>(i), static_cast<int>(i % 9) - 2,
                HashValue::BETANODE);
    HashValue got;
    ASSERT_TRUE(table.probe(key, other.movetable, got)) << coordinateText(*moves[i]);
    ASSERT_NE(got.move, nullptr);
    EXPECT_EQ(coordinateText(*got.move), coordinateText(*moves[i]));
    EXPECT_EQ(got.move, other.movetable.byId(moves[i]->id));
    EXPECT_NE(got.move, moves[i]);  // the other board's own instance
    EXPECT_EQ(coordinateText(*got.nextBestMove), coordinateText(*next));
    EXPECT_EQ(got.score, 0.25f * static_cast<float>(i));
    EXPECT_EQ(got.depth, static_cast<int>(i % 9) - 2);
    EXPECT_EQ(got.nodetype, HashValue::BETANODE);
  }
}

TEST(SharedTable, TornEntriesAndOldGenerationsReadAsAbsent) {
  Chessboard& b = boardAt(BUSY);
  SharedTable table(1);  // one bucket: every key lands in it
  const Move* m = b.legalMoves().front();
  table.store(42, m, nullptr, 1.5f, 4, HashValue::PVNODE);
  HashValue got;
  ASSERT_TRUE(table.probe(42, b.movetable, got));
  EXPECT_FALSE(table.probe(43, b.movetable, got));

  // A second store to the entry, half written: its data word alone changed.
  SharedTable::Entry* e = nullptr;
  for (int i = 0; i < SharedTable::CLUSTER; ++i)
    if (table.slot(42, i).data != 0) e = &table.slot(42, i);
  ASSERT_NE(e, nullptr);
  const uint64_t kept = e->data;
  e->data ^= uint64_t{1} << 40;  // the score's bits
  EXPECT_FALSE(table.probe(42, b.movetable, got));
  e->data = kept;
  ASSERT_TRUE(table.probe(42, b.movetable, got));

  table.clear();
  EXPECT_FALSE(table.probe(42, b.movetable, got));
  EXPECT_EQ(table.hashfull(), 0);
}

TEST(SharedTable, ReplacementRules) {
  Chessboard& b = boardAt(BUSY);
  const std::vector<Move*> moves = b.legalMoves();
  SharedTable table(1);  // one bucket of CLUSTER entries
  HashValue got;

  // A deeper record stays against a shallower one with a move; a shallower
  // one may only add a missing move.
  table.store(1, moves[0], nullptr, 0.5f, 6, HashValue::PVNODE);
  table.store(1, moves[1], nullptr, 0.1f, 2, HashValue::BETANODE);
  ASSERT_TRUE(table.probe(1, b.movetable, got));
  EXPECT_EQ(got.depth, 6);
  EXPECT_EQ(got.move, moves[0]);
  table.store(2, nullptr, nullptr, -0.5f, 6, HashValue::ALPHANODE);
  table.store(2, moves[2], nullptr, 0.2f, 3, HashValue::BETANODE);
  ASSERT_TRUE(table.probe(2, b.movetable, got));
  EXPECT_EQ(got.depth, 3);
  EXPECT_EQ(got.move, moves[2]);

  // A full bucket gives up its shallowest entry.
  table.store(3, moves[3], nullptr, 0.0f, 5, HashValue::PVNODE);
  table.store(4, moves[4], nullptr, 0.0f, 7, HashValue::PVNODE);  // 1:6 2:3 3:5 4:7
  table.store(5, moves[5], nullptr, 0.0f, 1, HashValue::PVNODE);
  EXPECT_FALSE(table.probe(2, b.movetable, got));
  for (int64_t k : {1, 3, 4, 5}) EXPECT_TRUE(table.probe(k, b.movetable, got)) << k;

  // After a new search began, old entries are taken first, deep as they are.
  table.clear();
  table.store(6, moves[6], nullptr, 0.0f, 0, HashValue::PVNODE);
  EXPECT_TRUE(table.probe(6, b.movetable, got));
  EXPECT_EQ(table.hashfull(), 1000 / SharedTable::CLUSTER);
}

}  // namespace
}  // namespace orv
