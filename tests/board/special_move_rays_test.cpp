// The slider-ray map after the moves that change more than two squares
// (castling, en passant).
#include <cstring>

#include "board_helpers.h"

namespace orv {
namespace {

using test::boardFrom;
using test::findMove;

// Bit d of the slider-ray map: a ray along QUEEN_RAYS[d] reaches the square.
constexpr unsigned UP = 1u << 0, DOWN = 1u << 1, LEFT = 1u << 2, RIGHT = 1u << 3;

struct Square {
  const char* name;
  unsigned bits;  // the bits among `checked` that must be set
};

// After castling and en passant the slider-ray map (and both attack maps)
// equal a rebuild from the grid, and the rays stop where the grid now says:
// at the castled rook's arrival square, at the pawn that took en passant; and
// a ray the taken pawn stopped runs on past its square.
TEST(SliderRays, AfterCastlingAndEnPassant) {
  struct Case {
    const char* fen;
    const char* move;
    unsigned checked;  // the direction bits compared below
    std::vector<Square> squares;
  };
  const Case cases[] = {
      // The a1 queen's ray along rank 1 ran into the king on e1; after O-O
      // it runs over e1 to the rook on f1 and stops there (the rook's own
      // ray reaches the king on g1).
      {"4k3/8/8/8/8/8/8/Q3K2R w K - 0 1", "e1g1", RIGHT,
       {{"b1", RIGHT}, {"e1", RIGHT}, {"f1", RIGHT}, {"g1", RIGHT}, {"h1", 0}}},
      // The h1 queen's ray leftwards: over e1 to the rook on d1 after O-O-O.
      {"4k3/8/8/8/8/8/8/R3K2Q w Q - 0 1", "e1c1", LEFT,
       {{"g1", LEFT}, {"e1", LEFT}, {"d1", LEFT}, {"c1", LEFT}, {"b1", 0}, {"a1", 0}}},
      {"q3k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8g8", RIGHT,
       {{"b8", RIGHT}, {"e8", RIGHT}, {"f8", RIGHT}, {"g8", RIGHT}, {"h8", 0}}},
      {"r3k2q/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", LEFT,
       {{"g8", LEFT}, {"e8", LEFT}, {"d8", LEFT}, {"c8", LEFT}, {"b8", 0}}},
      // On the file: the d1 rook's ray stopped at the d5 pawn; after exd6
      // e.p. it runs on to the pawn on d6. The d8 rook's ray now ends there.
      {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 2", "e5d6", UP | DOWN,
       {{"d4", UP}, {"d5", UP}, {"d6", UP | DOWN}, {"d7", DOWN}, {"e5", 0}}},
      // On the rank: both the taken pawn and the taker leave rank 5.
      {"4k3/8/8/R2pP2r/8/8/8/4K3 w - d6 0 2", "e5d6", LEFT | RIGHT,
       {{"a5", LEFT}, {"c5", LEFT | RIGHT}, {"d5", LEFT | RIGHT}, {"e5", LEFT | RIGHT}, {"h5", RIGHT}, {"d6", 0}}},
      {"4k3/8/8/8/r2Pp2R/8/8/4K3 b - d3 0 2", "e4d3", LEFT | RIGHT,
       {{"a4", LEFT}, {"d4", LEFT | RIGHT}, {"e4", LEFT | RIGHT}, {"h4", RIGHT}, {"d3", 0}}},
      {"4k3/3r4/8/8/3pP3/8/8/3RK3 b - e3 0 2", "d4e3", UP | DOWN,
       {{"d1", DOWN}, {"d2", UP | DOWN}, {"d4", UP | DOWN}, {"d6", UP | DOWN}, {"d7", UP}, {"e3", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    auto b = boardFrom(c.fen);
    Move* m = findMove(*b, c.move);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(b->doMove(m));
    Chessboard::SliderRayMap rays;
    int32_t w[12][12], bl[12][12];
    std::memcpy(rays, b->sliderRays[b->movenr], sizeof rays);
    std::memcpy(w, b->wthreats, sizeof w);
    std::memcpy(bl, b->bthreats, sizeof bl);
    for (const Square& s : c.squares) {
      const int row = s.name[1] - '1' + 2, col = s.name[0] - 'a' + 2;
      EXPECT_EQ(rays[row][col] & c.checked, s.bits) << s.name;
    }
    b->findThreats(0);
    EXPECT_EQ(std::memcmp(rays, b->sliderRays[b->movenr], sizeof rays), 0) << "slider rays differ from a rebuild";
    EXPECT_EQ(std::memcmp(w, b->wthreats, sizeof w), 0) << "White's map differs from a rebuild";
    EXPECT_EQ(std::memcmp(bl, b->bthreats, sizeof bl), 0) << "Black's map differs from a rebuild";
  }
}

}  // namespace
}  // namespace orv
