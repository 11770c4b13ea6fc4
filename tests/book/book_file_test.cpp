// The book file: round trip, rejection of everything that is not a book,
// and the loading messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "book_test_util.h"
#include "book/book.h"
#include "book/book_file.h"

namespace orv {
namespace {

using booktest::CapturedOutput;
using booktest::TempDir;

// Builds one move with its book weight. Rows and columns run from 2 to 9 for ranks 1 to 8 and
// files a to h, so (3, 6, 5, 6) is e2-e4. Lowercase letters are White's pieces, uppercase Black's.
// The defaults give a quiet move of weight 1.
Move mv(int orow, int ocol, int drow, int dcol, char piece, char capture = '.', char promotion = ' ',
        bool enpassant = false, bool promote = false, bool castle = false, float weight = 1.0f) {
  Move m(orow, ocol, drow, dcol, piece, capture, promotion, enpassant, promote, castle);
  // The constructor takes no weight, so it is set afterwards; the book keeps a move's weight in
  // its score field.
  m.score = weight;
  return m;
}

// A small book with every kind of move the board knows.
std::vector<bookfile::Position> sampleBook() {
  // Four positions with 3, 2, 4 and 5 moves, 14 in all. The size, count and patch checks below
  // lean on these numbers and on the order, so a change here has to be carried through to them.
  std::vector<bookfile::Position> book(4);
  book[0].key = 0x463b96181691fc9cLL;
  book[0].moves = {mv(3, 6, 5, 6, 'p', '.', ' ', false, false, false, 12135.0f),
                   mv(3, 5, 5, 5, 'p', '.', ' ', false, false, false, 11257.0f),
                   mv(2, 8, 4, 7, 'n', '.', ' ', false, false, false, 0.0f)};
  // Negative keys belong in the sample because a key is a signed 64-bit value; the last position
  // goes to the extreme, where only the sign bit is set.
  book[1].key = -5351102193395843825LL;
  // Castling is stored as the king's own two-square step plus the castle flag: e1-g1 for White
  // here, e8-c8 for Black in the next entry.
  book[1].moves = {mv(2, 6, 2, 8, 'k', '.', ' ', false, false, true, 3.0f),
                   mv(9, 6, 9, 4, 'K', '.', ' ', false, false, true, 2.5f)};
  book[2].key = 42;
  // The special pawn moves for both colours: b7xa8 promoting to a queen, f2-f1 promoting to a
  // knight, then d5xe6 and d4xc3 en passant. En passant carries '.' as its promotion letter where
  // ordinary moves carry a space. The weight 65535 tests a large value that must still be
  // accepted.
  book[2].moves = {mv(8, 3, 9, 2, 'p', 'R', 'q', false, true, false, 9.0f),
                   mv(3, 7, 2, 7, 'P', '.', 'N', false, true, false, 1.0f),
                   mv(6, 5, 7, 6, 'p', 'P', '.', true, false, false, 65535.0f),
                   mv(5, 5, 4, 4, 'P', 'p', '.', true, false, false, 4.0f)};
  book[3].key = std::numeric_limits<int64_t>::min();
  book[3].moves = {mv(2, 5, 9, 5, 'q', 'Q'), mv(4, 4, 8, 8, 'B', 'r'), mv(8, 2, 8, 9, 'R'),
                   mv(9, 6, 8, 7, 'K', 'p'), mv(3, 2, 4, 3, 'p', 'N')};
  return book;
}

void expectSameBook(const std::vector<bookfile::Position>& a, const std::vector<bookfile::Position>& b) {
  // The sizes are asserted before any indexing. A failed ASSERT returns from this helper only, so
  // the calling test runs on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].key, b[i].key);
    ASSERT_EQ(a[i].moves.size(), b[i].moves.size());
    for (std::size_t j = 0; j < a[i].moves.size(); ++j) {
      const Move& x = a[i].moves[j];
      const Move& y = b[i].moves[j];
      // Weights are compared exactly, without a tolerance: the file has to give back the same
      // float, such as the 2.5 in the sample.
      EXPECT_TRUE(x.orow == y.orow && x.ocol == y.ocol && x.drow == y.drow && x.dcol == y.dcol &&
                  x.piece == y.piece && x.capture == y.capture && x.promotion == y.promotion &&
                  x.enpassant == y.enpassant && x.promote == y.promote && x.castle == y.castle &&
                  x.score == y.score)
          << "position " << i << " move " << j << ": " << y.toString();
    }
  }
}

// Tells whether decode accepts the bytes. Each refusal is also checked for its side of the
// contract: no half-read positions left in the output, and a reason in the error text. The
// rejection tests below get both checks through this helper.
bool decodes(const std::vector<uint8_t>& bytes) {
  std::vector<bookfile::Position> out;
  std::string error;
  const bool ok = bookfile::decode(bytes.data(), bytes.size(), out, error);
  if (!ok) {
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
  }
  return ok;
}

TEST(BookFile, RoundTripKeepsEveryFieldAndTheOrder) {
  const auto book = sampleBook();
  const auto bytes = bookfile::encode(book);
  std::size_t moves = 0;
  for (const auto& p : book) moves += p.moves.size();
  // Pins the layout: 10 bytes per position and 12 per move behind the header. For the sample that
  // is 10 * 4 + 12 * 14 = 208 bytes after the header.
  EXPECT_EQ(bytes.size(), bookfile::HEADER_SIZE + 10 * book.size() + 12 * moves);
  std::vector<bookfile::Position> back;
  std::string error;
  ASSERT_TRUE(bookfile::decode(bytes.data(), bytes.size(), back, error)) << error;
  // The sample's keys are not in ascending order, so a reader or writer that sorted the positions
  // would fail here.
  expectSameBook(book, back);
}

TEST(BookFile, EmptyBookIsABook) {
  std::vector<bookfile::Position> back;
  std::string error;
  const auto bytes = bookfile::encode({});
  // The return value matters here, since a refused file would leave the list empty as well.
  EXPECT_TRUE(bookfile::decode(bytes.data(), bytes.size(), back, error)) << error;
  EXPECT_TRUE(back.empty());
}

TEST(BookFile, RejectsMovesTheBoardDoesNotHave) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Move move;
  };
  // Most entries are a near miss of a move the board does have. The pawn double step, for example,
  // starts on row 4 instead of row 3, and White's en passant goes from row 5 to 6 instead of 6 to
  // 7. A black pawn can't stand on row 9, so the rook's capture there is refused too. NaN needs
  // its own entry because it compares false with every bound, so a check written as "below the
  // minimum or above the maximum" would let it pass.
  const Case cases[] = {
      {"row outside the board", mv(1, 6, 3, 6, 'p')},
      {"column outside the board", mv(3, 10, 4, 10, 'p')},
      {"no movement", mv(4, 4, 4, 4, 'q')},
      {"unknown piece", mv(2, 3, 4, 4, 'x')},
      {"captures its own colour", mv(2, 3, 4, 4, 'n', 'p')},
      {"captures a king", mv(2, 3, 4, 4, 'n', 'K')},
      {"captured letter junk", mv(2, 3, 4, 4, 'n', '+')},
      {"knight geometry", mv(2, 3, 4, 3, 'n')},
      {"bishop going straight", mv(2, 4, 5, 4, 'b')},
      {"king two squares without castling", mv(2, 6, 2, 8, 'k')},
      {"rook with promotion letter", mv(2, 2, 5, 2, 'r', '.', 'q')},
      {"piece takes a pawn on the last rank", mv(2, 2, 9, 2, 'r', 'P')},
      {"castling with a rook", mv(2, 9, 2, 7, 'r', '.', ' ', false, false, true)},
      {"castling to the b file", mv(2, 6, 2, 3, 'k', '.', ' ', false, false, true)},
      {"black castling on White's rank", mv(2, 6, 2, 8, 'K', '.', ' ', false, false, true)},
      {"castling that captures", mv(2, 6, 2, 8, 'k', 'R', ' ', false, false, true)},
      {"two flags", mv(6, 5, 7, 6, 'p', 'P', '.', true, true, false)},
      {"pawn backwards", mv(4, 5, 3, 5, 'p')},
      {"pawn double from the third rank", mv(4, 5, 6, 5, 'p')},
      {"pawn diagonal onto an empty square", mv(4, 5, 5, 6, 'p')},
      {"pawn straight capture", mv(4, 5, 5, 5, 'p', 'P')},
      {"pawn on its first rank", mv(2, 5, 3, 5, 'p')},
      {"pawn onto the last rank without promotion", mv(8, 5, 9, 5, 'p')},
      {"promotion to a king", mv(8, 5, 9, 5, 'p', '.', 'k', false, true)},
      {"promotion to the enemy colour", mv(8, 5, 9, 5, 'p', '.', 'Q', false, true)},
      {"promotion from the sixth rank", mv(7, 5, 8, 5, 'p', '.', 'q', false, true)},
      {"promotion by a knight", mv(8, 5, 9, 7, 'n', '.', 'q', false, true)},
      {"en passant on the wrong rank", mv(5, 5, 6, 6, 'p', 'P', '.', true)},
      {"en passant without the pawn", mv(6, 5, 7, 6, 'p', 'N', '.', true)},
      {"en passant by a bishop", mv(6, 5, 7, 6, 'b', 'P', '.', true)},
      {"negative weight", mv(3, 6, 5, 6, 'p', '.', ' ', false, false, false, -1.0f)},
      {"weight beyond range", mv(3, 6, 5, 6, 'p', '.', ' ', false, false, false, 70000.0f)},
      {"weight NaN", mv(3, 6, 5, 6, 'p', '.', ' ', false, false, false, nan)},
  };
  for (const Case& c : cases) {
    bookfile::Position p;
    p.key = 7;
    // The bad move comes second, behind a valid e2-e4, so checking just the first move of a
    // position is not enough. One bad move must sink the whole file. The test also needs encode to
    // write such a move without complaint.
    p.moves = {mv(3, 6, 5, 6, 'p'), c.move};
    EXPECT_FALSE(decodes(bookfile::encode({p}))) << c.what;
  }
  // Flag bits beyond the three known ones.
  auto bytes = bookfile::encode(sampleBook());
  // Byte 7 of the first move record holds the flags. That move is the plain e2-e4 with no flag
  // set, so the unknown bit is the only thing wrong with the file.
  bytes[bookfile::HEADER_SIZE + bookfile::POSITION_HEADER_SIZE + 7] |= 0x10;
  EXPECT_FALSE(decodes(bytes));
}

TEST(BookFile, RejectsForeignAndInconsistentFiles) {
  const auto good = bookfile::encode(sampleBook());
  // Returns a copy of the good image with some bytes overwritten. The length stays the same, so
  // the patch has to fit inside the image, and each case differs from a valid book only where it
  // was patched.
  auto patched = [&](std::size_t offset, std::vector<uint8_t> bytes) {
    auto copy = good;
    std::memcpy(copy.data() + offset, bytes.data(), bytes.size());
    return copy;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Sizes and counts agree in this image and both positions are valid on their own; the repeated
  // key is the sole reason to refuse it.
  std::vector<uint8_t> duplicate = bookfile::encode({sampleBook()[0], sampleBook()[0]});
  std::vector<uint8_t> extra = good;
  extra.push_back(0);
  // The header has the version at offset 8, the position count at 12 and the move count at 16, low
  // byte first. A position starts with its 8-byte key, followed by a 2-byte move count. With one
  // position fewer, the counts call for 10 bytes less than the file has. In the shifted case the
  // header still fits the file size, but the first position claims 2 moves instead of 3, so its
  // third move would be read as the next position's header; that shows up only while walking the
  // records.
  const Case cases[] = {
      {"empty", {}},
      {"text", std::vector<uint8_t>(40, 'a')},
      {"move-table file", patched(0, {'O', 'R', 'V', 'M', 'O', 'V', 'E', 'S'})},
      {"version 2", patched(8, {2, 0, 0, 0})},
      {"absurd position count", patched(12, {0xff, 0xff, 0xff, 0xff})},
      {"absurd move count", patched(16, {0xff, 0xff, 0xff, 0xff})},
      {"both counts absurd but consistent in 32 bits", patched(12, {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0x80})},
      {"one position fewer", patched(12, {3, 0, 0, 0})},
      {"position with 65535 moves", patched(bookfile::HEADER_SIZE + 8, {0xff, 0xff})},
      {"position with 219 moves", patched(bookfile::HEADER_SIZE + 8, {219, 0})},
      {"moves shifted between positions", patched(bookfile::HEADER_SIZE + 8, {2, 0})},
      {"trailing byte", extra},
      {"same key twice", duplicate},
  };
  for (const Case& c : cases) EXPECT_FALSE(decodes(c.bytes)) << c.what;
}

TEST(BookFile, FuzzedImagesAreRejectedOrReadBackExactly) {
  const auto good = bookfile::encode(sampleBook());
  // Every truncation.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(decodes(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))))
        << n << " bytes";
  // Random damage: whatever is accepted must be a book whose image is the damaged bytes.
  std::mt19937 rng(20240611);
  // Counts the images that survive the damage. Without it the checks inside the if could be
  // skipped in every round and the test would still pass.
  int accepted = 0;
  // The generator's raw output is used with a fixed seed. The standard defines that sequence
  // exactly, so a failing round comes back on the next run.
  for (int round = 0; round < 20000; ++round) {
    auto bytes = good;
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) {
      const std::size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0: bytes[at] = static_cast<uint8_t>(rng()); break;
        case 1: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: bytes[at] = static_cast<uint8_t>(bytes[at] + 1); break;
        // Cuts the image to between 1 byte and its current length, so the modulo by the size in
        // the next hit never divides by zero.
        default: bytes.resize(rng() % bytes.size() + 1); break;
      }
      if (bytes.empty()) break;
    }
    std::vector<bookfile::Position> out;
    std::string error;
    if (bookfile::decode(bytes.data(), bytes.size(), out, error)) {
      ++accepted;
      // Encoding the result must reproduce the input byte for byte. A decoder that ignored or
      // quietly corrected a damaged byte would be caught here.
      EXPECT_EQ(bookfile::encode(out), bytes);
      for (const auto& p : out)
        for (const Move& m : p.moves) EXPECT_TRUE(bookfile::isBoardMove(m)) << m.toString();
    }
  }
  // Weights and keys take any value, so some damage stays a valid book.
  EXPECT_GT(accepted, 0);
  // Pure noise behind a valid header.
  for (int round = 0; round < 2000; ++round) {
    // Keeps the valid start of the header and then writes small counts over the old ones, 0 to 7
    // positions and 0 to 39 moves. Such counts can match the noise's length: 1 position and 2
    // moves need 10 + 24 = 34 bytes. Large random counts would fail on size alone and the records
    // would never be looked at.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + bookfile::HEADER_SIZE);
    const std::size_t extra = rng() % 400;
    for (std::size_t i = 0; i < extra; ++i) bytes.push_back(static_cast<uint8_t>(rng()));
    const uint32_t positions = rng() % 8, moves = rng() % 40;
    std::memcpy(bytes.data() + 12, &positions, 4);
    std::memcpy(bytes.data() + 16, &moves, 4);
    std::vector<bookfile::Position> out;
    std::string error;
    if (bookfile::decode(bytes.data(), bytes.size(), out, error)) {
      EXPECT_EQ(bookfile::encode(out), bytes);
    }
  }
}

TEST(BookLoad, GoodFilePrintsDoneOnTheOpenLine) {
  TempDir tmp;
  const std::string path = tmp.file("book.bin");
  booktest::writeBytes(path, bookfile::encode(sampleBook()));
  Book book;
  CapturedOutput io;
  EXPECT_TRUE(book.load(path));
  EXPECT_EQ(io.out.str(), "reading bookfile: " + path + "...done.\n");
  EXPECT_EQ(io.err.str(), "");
  EXPECT_TRUE(book.loaded());
  EXPECT_EQ(book.positions(), 4);
  // The sum over all positions, 3 + 2 + 4 + 5.
  EXPECT_EQ(book.moves(), 14);
  const Book::MoveList* start = book.find(0x463b96181691fc9cLL);
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start->size(), 3u);
  // The second move listed for this key is d2-d4, so loading keeps the order of the file.
  EXPECT_EQ((*start)[1]->score, 11257.0f);
  // Key 42 is in the book, so this is a near miss: a lookup must match the whole key and return
  // null otherwise.
  EXPECT_EQ(book.find(43), nullptr);
}

TEST(BookLoad, MissingFileUnderTheDefaultNameIsOneLine) {
  // The run directory holds a built book, so look from an empty directory.
  TempDir tmp;
  const auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it has to be put back for later tests,
  // and before the temporary directory is deleted. The checks in between are EXPECTs, which carry
  // on after a failure; an ASSERT would return and skip the restore.
  std::filesystem::current_path(tmp.dir);
  Book book;
  {
    CapturedOutput io;
    EXPECT_FALSE(book.load("./book64d104.bin"));
    EXPECT_EQ(io.out.str(), "reading bookfile: ./book64d104.bin...ERROR: Could not read./book64d104.bin\n");
    // The reason goes to standard error, in words xboard does not take for a dead engine.
    EXPECT_NE(io.err.str(), "");
    EXPECT_EQ(io.err.str().find("not found"), std::string::npos);
    EXPECT_EQ(io.err.str().find("No such file"), std::string::npos);
  }
  std::filesystem::current_path(previous);
  EXPECT_FALSE(book.loaded());
}

TEST(BookLoad, BadFilesLeaveNoBook) {
  TempDir tmp;
  auto truncated = bookfile::encode(sampleBook());
  // Five bytes are less than one 12-byte move record, so the file ends in the middle of its last
  // move.
  truncated.resize(truncated.size() - 5);
  const std::vector<std::vector<uint8_t>> files = {
      {}, truncated, std::vector<uint8_t>(100, 0xff)};
  for (const auto& bytes : files) {
    const std::string path = tmp.file("bad.bin");
    booktest::writeBytes(path, bytes);
    Book book;
    CapturedOutput io;
    // A good book first: a failed reload must not keep the old table.
    booktest::writeBytes(tmp.file("good.bin"), bookfile::encode(sampleBook()));
    // Asserted, because the checks after the failed reload prove nothing unless a table was really
    // there before.
    ASSERT_TRUE(book.load(tmp.file("good.bin")));
    // Drops the message of the successful load, so the comparison below sees the failed one alone.
    io.out.str("");
    EXPECT_FALSE(book.load(path));
    EXPECT_EQ(io.out.str(), "reading bookfile: " + path + "...ERROR: Could not read" + path + "\n");
    EXPECT_FALSE(book.loaded());
    EXPECT_EQ(book.find(0x463b96181691fc9cLL), nullptr);
  }
  // A directory is not a file, and the reason says so (not a size).
  Book book;
  // The captures made in the loop are gone by now. Each one resets the output streams when it is
  // destroyed, so two of them must not overlap.
  CapturedOutput io;
  EXPECT_FALSE(book.load(tmp.dir.string()));
  EXPECT_EQ(io.out.str(), "reading bookfile: " + tmp.dir.string() + "...ERROR: Could not read" +
                              tmp.dir.string() + "\n");
  // Standard output carries the same general line as for any unreadable file; the particular
  // reason appears only on standard error.
  EXPECT_EQ(io.err.str(), "opening book: " + tmp.dir.string() + " is a directory, not a book file\n");
}

}  // namespace
}  // namespace orv
