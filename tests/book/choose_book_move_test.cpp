// The weighted draw and the book line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "book/book.h"

namespace orv {
namespace {

struct Weighted {
  std::vector<Move> moves;
  Book::MoveList list;
  explicit Weighted(std::vector<float> weights) {
    moves.reserve(weights.size());
    for (float w : weights) {
      moves.emplace_back(3, 2 + static_cast<int>(moves.size()), 4, 2 + static_cast<int>(moves.size()),
                         'p', '.', ' ', false, false, false);
      moves.back().score = w;
    }
    for (Move& m : moves) list.push_back(&m);
  }
};

// Index of the move drawn when the draw returns r; -1 for none. Also
// records the bound the draw was asked for (0 when it was not asked).
int drawWith(const Weighted& w, int r, int* askedBound = nullptr) {
  int bound = 0;
  Move* m = Book::chooseBookMove(w.list, [&](int n) {
    bound = n;
    return r;
  });
  if (askedBound) *askedBound = bound;
  for (std::size_t i = 0; i < w.list.size(); ++i)
    if (w.list[i] == m) return static_cast<int>(i);
  return -1;
}

TEST(ChooseBookMove, RunningTotalsWithAtLeastComparison) {
  struct Case {
    std::vector<float> weights;
    int r;
    int expected;
  };
  const Case cases[] = {
      // Weights 0 and 0: totals 1 and 2, r is 0 or 1, the first move always wins.
      {{0.0f, 0.0f}, 0, 0},
      {{0.0f, 0.0f}, 1, 0},
      // Weights 3 and 1: totals 4 and 6.
      {{3.0f, 1.0f}, 0, 0},
      {{3.0f, 1.0f}, 1, 0},
      {{3.0f, 1.0f}, 2, 0},
      {{3.0f, 1.0f}, 3, 0},
      {{3.0f, 1.0f}, 4, 0},
      {{3.0f, 1.0f}, 5, 1},
      // Fractions are truncated with the running sum: (int)(1.5) = 1, (int)(2.5 + 1) = 3.
      {{0.5f, 1.5f}, 1, 0},
      {{0.5f, 1.5f}, 2, 1},
  };
  for (const Case& c : cases) {
    const Weighted w(c.weights);
    EXPECT_EQ(drawWith(w, c.r), c.expected) << "weights " << c.weights[0] << ", " << c.weights[1]
                                            << ", r " << c.r;
  }
}

TEST(ChooseBookMove, DrawIsAskedForTheFinalTotal) {
  struct Case {
    std::vector<float> weights;
    int bound;
  };
  const Case cases[] = {
      {{0.0f, 0.0f}, 2},
      {{3.0f, 1.0f}, 6},
      {{12135.0f, 11257.0f, 3745.0f}, 12136 + 11258 + 3746},
      // 2^24 + 1 is not a float: the single-precision sum drops the 1.
      {{16777215.0f, 0.0f}, 16777216},
  };
  for (const Case& c : cases) {
    int bound = -1;
    drawWith(Weighted(c.weights), 0, &bound);
    EXPECT_EQ(bound, c.bound);
  }
}

TEST(ChooseBookMove, OneMoveIsReturnedWithoutDrawing) {
  const Weighted w({7.0f});
  bool drew = false;
  EXPECT_EQ(Book::chooseBookMove(w.list, [&](int) {
              drew = true;
              return 0;
            }),
            w.list[0]);
  EXPECT_FALSE(drew);
}

TEST(ChooseBookMove, NothingDrawableGivesNoMove) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> lists = {
      {},                        // no moves
      {-1.0f, -1.0f},            // total 0
      {-5.0f, 1.0f},             // total negative
      {nan, 1.0f},               // no total at all
      {3.0e9f, 1.0f},            // beyond int
      {-3.0e9f, 1.0f},
  };
  for (const auto& weights : lists) {
    const Weighted w(weights);
    bool drew = false;
    EXPECT_EQ(Book::chooseBookMove(w.list, [&](int) {
                drew = true;
                return 0;
              }),
              nullptr)
        << weights.size() << " weights";
    EXPECT_FALSE(drew);
  }
}

TEST(BookLine, TextFormAndWeightWithOneDecimal) {
  const Move pawn(3, 6, 5, 6, 'p', '.', ' ', false, false, false);
  const Move knight(2, 8, 4, 7, 'n', '.', ' ', false, false, false);
  const Move blackShortCastle(9, 6, 9, 8, 'K', '.', ' ', false, false, true);
  EXPECT_EQ(Book::bookLine(pawn, 57.0f), "1 1 1 1 e2 - e4 (57.0)");
  EXPECT_EQ(Book::bookLine(knight, 12.0f), "1 1 1 1Ng1 - f3 (12.0)");
  EXPECT_EQ(Book::bookLine(blackShortCastle, 0.0f), "1 1 1 10-0 (0.0)");
  EXPECT_EQ(Book::bookLine(knight, 12135.0f), "1 1 1 1Ng1 - f3 (12135.0)");
  // A fraction keeps the digits that read back as the same float.
  for (float w : {0.1f, 2.5f, 1234.567f}) {
    const std::string line = Book::bookLine(knight, w);
    const std::size_t open = line.find('(');
    EXPECT_EQ(std::stof(line.substr(open + 1)), w) << line;
  }
}

}  // namespace
}  // namespace orv
