// The probe at the start of a search: which positions are looked up, and
// which drawn moves are played.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "book_test_util.h"
#include "book/book.h"

namespace orv {
namespace {

using booktest::bookPosition;
using booktest::legalMove;
using booktest::play;
using booktest::TempDir;

// Loads a book made of these positions from a temporary file.
void loadBook(Book& book, const std::vector<bookfile::Position>& positions, const TempDir& tmp) {
  const std::string path = tmp.file("book.bin");
  booktest::writeBytes(path, bookfile::encode(positions));
  booktest::CapturedOutput io;
  ASSERT_TRUE(book.load(path)) << io.err.str();
}

TEST(BookProbe, ReturnsTheBoardsSharedMoveAndItsWeight) {
  TempDir tmp;
  Chessboard cb(ORV_RUN_DIR);
  Book book;
  loadBook(book, {bookPosition(cb.getHashKey(), {{legalMove(cb, "g1f3"), 12.0f}})}, tmp);
  std::mt19937 generator(1);
  const Book::Hit hit = book.probe(cb, generator);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.move, legalMove(cb, "g1f3"));
  EXPECT_EQ(hit.weight, 12.0f);
  EXPECT_EQ(Book::bookLine(*hit.move, hit.weight), "1 1 1 1Ng1 - f3 (12.0)");
}

TEST(BookProbe, NoBookNoHit) {
  Chessboard cb(ORV_RUN_DIR);
  std::mt19937 generator(1);
  Book never;
  EXPECT_FALSE(never.probe(cb, generator));
  // The book was asked for but could not be read: the search goes on without it.
  TempDir tmp;
  Book failed;
  {
    booktest::CapturedOutput io;
    ASSERT_FALSE(failed.load(tmp.file("absent.bin")));
  }
  EXPECT_FALSE(failed.probe(cb, generator));
}

TEST(BookProbe, OnlyMovesUpToTwentyThreeAreLookedUp) {
  // A knight dance returns to the same four positions every four plies; the
  // book lists the next dance step for each of them.
  const std::vector<std::string> dance = {"g1f3", "g8f6", "f3g1", "f6g8"};
  TempDir tmp;
  Chessboard cb(ORV_RUN_DIR);
  std::vector<bookfile::Position> positions;
  for (int i = 0; i < 4; ++i) {
    positions.push_back(bookPosition(cb.getHashKey(), {{legalMove(cb, dance[i]), 1.0f}}));
    play(cb, dance[i]);
  }
  Book book;
  loadBook(book, positions, tmp);
  cb.reset();
  std::mt19937 generator(7);
  for (int ply = 0; ply < 30; ++ply) {
    ASSERT_EQ(cb.movenr, ply + 1);
    const Book::Hit hit = book.probe(cb, generator);
    if (cb.movenr <= 23) {
      EXPECT_EQ(hit.move, legalMove(cb, dance[ply % 4])) << "movenr " << cb.movenr;
    } else {
      EXPECT_FALSE(hit) << "movenr " << cb.movenr;
    }
    play(cb, dance[ply % 4]);
  }
}

TEST(BookProbe, MoveTheBoardDoesNotAllowIsNoHit) {
  TempDir tmp;
  Chessboard cb(ORV_RUN_DIR);
  // Moves a knight and a bishop could make on an empty board, blocked here
  // by their own pawns; then one move that is legal, never drawn with weight 0.
  Move blockedKnight(2, 3, 3, 5, 'n', '.', ' ', false, false, false);
  Move blockedBishop(2, 7, 5, 4, 'b', '.', ' ', false, false, false);
  Move queenTakesPawn(2, 5, 8, 5, 'q', 'P', ' ', false, false, false);
  Book book;
  loadBook(book, {bookPosition(cb.getHashKey(), {{&blockedKnight, 5.0f}, {&blockedBishop, 5.0f},
                                                 {&queenTakesPawn, 5.0f}})},
           tmp);
  std::mt19937 generator(3);
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(book.probe(cb, generator));
}

// After 4.Kf1 Kf8 5.Ke1 Ke8 the pieces stand as after 3...Bc5, where the book
// castles; the board key leaves castling rights out, but the king has moved.
TEST(BookProbe, CastlingIsNotPlayedAfterTheKingHasMoved) {
  const std::string italian = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5";
  TempDir tmp;
  Chessboard cb(ORV_RUN_DIR);
  play(cb, italian);
  Move* castle = cb.movetable.getCastle(true, true);
  Book book;
  loadBook(book, {bookPosition(cb.getHashKey(), {{castle, 10.0f}})}, tmp);
  std::mt19937 generator(5);
  const Book::Hit before = book.probe(cb, generator);
  ASSERT_TRUE(before);
  EXPECT_EQ(before.move, castle);

  const int64_t keyBefore = cb.getHashKey();
  play(cb, "e1f1 e8f8 f1e1 f8e8");
  ASSERT_EQ(cb.getHashKey(), keyBefore);
  EXPECT_FALSE(book.probe(cb, generator));
}

// The book built from the vendored data, as the engine reads it at start.
class BuiltBook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book = new Book;
    booktest::CapturedOutput io;
    const auto started = std::chrono::steady_clock::now();
    loadedOk = book->load(ORV_RUN_DIR "/book64d104.bin");
    loadMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                 .count();
    output = io.out.str();
  }
  static void TearDownTestSuite() { delete book; }
  static Book* book;
  static bool loadedOk;
  static long long loadMs;
  static std::string output;
};
Book* BuiltBook::book = nullptr;
bool BuiltBook::loadedOk = false;
long long BuiltBook::loadMs = 0;
std::string BuiltBook::output;

TEST_F(BuiltBook, LoadsAndHoldsTheStartPositionsWeights) {
  ASSERT_TRUE(loadedOk) << output;
  EXPECT_EQ(output, "reading bookfile: " ORV_RUN_DIR "/book64d104.bin...done.\n");
  RecordProperty("load_ms", std::to_string(loadMs));
  RecordProperty("positions", std::to_string(book->positions()));
  Chessboard cb(ORV_RUN_DIR);
  const Book::MoveList* start = book->find(cb.getHashKey());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->size(), 13u);
  float e4 = -1.0f, d4 = -1.0f;
  for (const Move* m : *start) {
    if (m->ocol == 6 && m->orow == 3 && m->drow == 5 && m->piece == 'p') e4 = m->score;
    if (m->ocol == 5 && m->orow == 3 && m->drow == 5 && m->piece == 'p') d4 = m->score;
  }
  EXPECT_EQ(e4, 12135.0f);
  EXPECT_EQ(d4, 11257.0f);
}

TEST_F(BuiltBook, HeaviestLineIsInTheBook) {
  ASSERT_TRUE(loadedOk) << output;
  Chessboard cb(ORV_RUN_DIR);
  std::mt19937 generator(11);
  for (const char* move : {"e2e4", "c7c5", "g1f3", "d7d6"}) {
    EXPECT_TRUE(book->probe(cb, generator)) << "before " << move;
    play(cb, move);
  }
}

TEST_F(BuiltBook, CastlingLineNeverCastlesAfterTheKingWalk) {
  ASSERT_TRUE(loadedOk) << output;
  Chessboard cb(ORV_RUN_DIR);
  play(cb, "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5");
  std::mt19937 generator(13);
  std::set<Move*> drawn;
  for (int i = 0; i < 400; ++i) {
    const Book::Hit hit = book->probe(cb, generator);
    ASSERT_TRUE(hit);
    drawn.insert(hit.move);
  }
  // The book does castle here...
  ASSERT_TRUE(drawn.count(cb.movetable.getCastle(true, true)));
  // ...but not once the king has been to f1 and back.
  play(cb, "e1f1 e8f8 f1e1 f8e8");
  for (int i = 0; i < 400; ++i) {
    const Book::Hit hit = book->probe(cb, generator);
    if (hit) {
      EXPECT_FALSE(hit.move->castle) << hit.move->toString();
    }
  }
}

}  // namespace
}  // namespace orv
