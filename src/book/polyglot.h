#pragma once
// Reading opening books in the public Polyglot format, the source the book
// builder converts into Orv's own book file.
//
// A Polyglot book is a plain array of 16-byte records sorted by key, no
// header, every integer big-endian:
//
//   offset  size  field
//   0       8     position key (unsigned, see key() below)
//   8       2     move: bits 0-5 destination square, 6-11 origin square,
//                 12-14 promotion (0 none, 1 knight, 2 bishop, 3 rook,
//                 4 queen), bit 15 unused; square = 8 * rank + file, a1 = 0
//   10      2     weight (relative preference among the position's moves)
//   12      4     learning data (ignored)
//
// Castling is written as the king taking its own rook (e1h1, e1a1, e8h8,
// e8a8); en passant is an ordinary pawn move onto the empty square.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/move.h"

namespace orv {
class Chessboard;
}

namespace orv::polyglot {

// --- the key ---
inline constexpr int RANDOM64_COUNT = 781;
inline constexpr int CASTLE_OFFSET = 768;      // + 0 White short, 1 White long, 2 Black short, 3 Black long
inline constexpr int EN_PASSANT_OFFSET = 772;  // + file 0..7
inline constexpr int TURN_OFFSET = 780;        // White to move
extern const uint64_t RANDOM64[RANDOM64_COUNT];

struct CastlingRights {
  bool whiteShort = false, whiteLong = false, blackShort = false, blackLong = false;
};

// Key of a grid position. `doublePushCol` is the column (2..9) of a pawn that
// has just advanced two squares, or 0; its file counts only when a pawn of the
// side to move stands right beside it (whether that capture is legal or not).
[[nodiscard]] uint64_t key(const char grid[12][12], bool wturn, const CastlingRights& rights,
                           int doublePushCol);
// Key of the board's current position: its grid, side to move, castling
// flags, and its last move when that was a pawn's double advance.
[[nodiscard]] uint64_t key(const Chessboard& cb);

// --- records ---
inline constexpr std::size_t RECORD_SIZE = 16;
// Refuse inputs larger than this instead of reading them (the largest
// published books are a few tens of megabytes).
inline constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 30;

struct Entry {
  uint64_t key = 0;
  uint16_t move = 0;
  uint16_t weight = 0;
  uint32_t learn = 0;
};

// A move code in grid coordinates (rows and columns 2..9).
struct MoveCode {
  int orow, ocol, drow, dcol;
  char promotion;  // 'n', 'b', 'r', 'q' (lower case) or ' ' for none; '?' for codes 5..7
};
[[nodiscard]] MoveCode decodeMove(uint16_t move);

// The board's own legal move that a Polyglot move code stands for, or null.
// `legal` is the board's legal-move list for the position on `grid`. A king
// on e1/e8 "taking" its own rook becomes that side's castling; a pawn
// reaching the last rank needs a matching promotion code.
[[nodiscard]] Move* findBoardMove(const char grid[12][12], uint16_t move, Move* const* legal, int count);

// --- a whole book ---
class PolyglotBook {
 public:
  // Reads and checks a book file: size a multiple of 16, keys in ascending
  // order. On failure returns false with a description in `error`.
  bool load(const std::string& path, std::string& error);
  bool loadBytes(const std::vector<uint8_t>& bytes, std::string& error);

  // The records of one position, in file order (empty when absent).
  [[nodiscard]] std::span<const Entry> find(uint64_t key) const;
  [[nodiscard]] std::size_t size() const { return entries.size(); }

 private:
  std::vector<Entry> entries;
};

// The file image of some records (sorted by key, stable) for tools and tests.
[[nodiscard]] std::vector<uint8_t> encode(std::vector<Entry> entries);
// Move code for origin/destination squares given as grid coordinates.
[[nodiscard]] uint16_t encodeMove(int orow, int ocol, int drow, int dcol, char promotion = ' ');

}  // namespace orv::polyglot
