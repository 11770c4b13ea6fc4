// Coordinate move text: the one writer, the strict reader and the finder
// both protocols play their moves through.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "board_helpers.h"
#include "board/move_text.h"

namespace orv {
namespace {

using test::boardFrom;

const char* const PROMOTIONS = "3r2k1/4P3/8/8/8/8/1p6/4K3 w - - 0 1";  // e7 may push or take on d8
const char* const EN_PASSANT = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
const char* const CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";

TEST(MoveText, WriterUsesLowerCasePromotionsAndTheKingsCastlingMove) {
  auto promo = boardFrom("4k3/8/8/8/8/8/1p6/4K3 b - - 0 1");
  std::set<std::string> texts;
  for (const Move* m : promo->legalMoves()) texts.insert(coordinateText(*m));
  for (const char* t : {"b2b1q", "b2b1r", "b2b1b", "b2b1n", "e8d8"}) EXPECT_TRUE(texts.count(t)) << t;
  auto castle = boardFrom(CASTLING);
  texts.clear();
  for (const Move* m : castle->legalMoves()) texts.insert(coordinateText(*m));
  EXPECT_TRUE(texts.count("e8g8") && texts.count("e8c8"));
}

TEST(MoveText, StrictReaderTakesOnlyWellFormedText) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"e2e4", true},   {"a1h8", true},    {"e7e8q", true},  {"e7e8N", true},
                        {"e2e4 ", false}, {"e7e8k", false},  {"e2e", false},   {"e2e4qq", false},
                        {"i2e4", false},  {"e0e4", false},   {"e2e9", false},  {"E2E4", false}};
  for (const Case& c : cases) {
    MoveCoordinates coords;
    EXPECT_EQ(readCoordinates(c.text, coords), c.ok) << c.text;
  }
  MoveCoordinates coords;
  ASSERT_TRUE(readCoordinates("g1f3", coords));
  EXPECT_EQ(coords.ocol, 8);
  EXPECT_EQ(coords.orow, 2);
  EXPECT_EQ(coords.dcol, 7);
  EXPECT_EQ(coords.drow, 4);
  EXPECT_FALSE(coords.promotion.has_value());
}

// The finder's rules for the promotion character: a given character must be
// the move's promotion letter in either case (a plain move keeps ' ', en
// passant '.'); without one a promotion is the default piece, or the first
// of the board's list when there is no default.
TEST(MoveText, FinderMatchesSquaresAndPromotionCharacter) {
  struct Case {
    const char* fen;
    const char* squares;                // four characters
    std::optional<char> promotion;
    char promotionDefault;
    const char* found;                  // coordinate text; "" for none; "first" for the list's first
  };
  const Case cases[] = {
      {PROMOTIONS, "e7e8", std::nullopt, 'q', "e7e8q"},
      {PROMOTIONS, "e7e8", std::nullopt, 'N', "e7e8n"},
      {PROMOTIONS, "e7d8", std::nullopt, 'q', "e7d8q"},
      {PROMOTIONS, "e7e8", std::nullopt, 0, "first"},
      {PROMOTIONS, "e7e8", 'r', 0, "e7e8r"},
      {PROMOTIONS, "e7e8", 'R', 'q', "e7e8r"},
      {PROMOTIONS, "e7e8", 'k', 'q', ""},
      {PROMOTIONS, "e7e8", ' ', 0, ""},
      {PROMOTIONS, "e1e2", std::nullopt, 'q', "e1e2"},
      {PROMOTIONS, "e1e2", 'q', 0, ""},
      {PROMOTIONS, "e1e2", ' ', 0, "e1e2"},
      {PROMOTIONS, "e1e3", std::nullopt, 0, ""},
      {EN_PASSANT, "e5f6", std::nullopt, 0, "e5f6"},
      {EN_PASSANT, "e5f6", '.', 0, "e5f6"},
      {EN_PASSANT, "e5f6", ' ', 0, ""},
      {CASTLING, "e8g8", std::nullopt, 'q', "e8g8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.squares);
    auto b = boardFrom(c.fen);
    MoveCoordinates coords{c.squares[1] - '0' + 1, c.squares[0] - 'a' + 2, c.squares[3] - '0' + 1,
                           c.squares[2] - 'a' + 2, c.promotion};
    const Move* m = findMove(*b, coords, c.promotionDefault);
    std::string want = c.found;
    if (want == "first") {
      for (const Move* l : b->legalMoves())
        if (coordinateText(*l).compare(0, 4, c.squares) == 0) {
          want = coordinateText(*l);
          break;
        }
      ASSERT_EQ(want.size(), 5u);
    }
    EXPECT_EQ(m ? coordinateText(*m) : std::string(), want);
  }
  // The strict text form on top: a promotion without its letter is the default.
  auto b = boardFrom(PROMOTIONS);
  const Move* queen = findMove(*b, std::string_view("e7e8"), 'q');
  ASSERT_NE(queen, nullptr);
  EXPECT_EQ(coordinateText(*queen), "e7e8q");
  EXPECT_EQ(findMove(*b, std::string_view("e7e8 "), 'q'), nullptr);
}

}  // namespace
}  // namespace orv
