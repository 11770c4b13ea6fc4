#pragma once
// The pieces of one colour on a rank, read as one word: the generators walk
// the board a rank at a time.
#include <bit>
#include <cstdint>
#include <cstring>

namespace orv {

// One bit (the top bit of the file's byte) for every piece of one colour on
// a rank, files a..h in ascending byte order, so walking the bits from the
// lowest visits the squares in the generator's file order. Bytes are '.'
// (0x2E), black letters (0x42..0x52) or white letters (0x62..0x72): adding
// 0x1F sets the top bit of exactly the white ones, adding 0x3F that of every
// letter, and no byte carries into the next.
static_assert(std::endian::native == std::endian::little, "piecesOf reads a rank as a little-endian word");
inline uint64_t piecesOf(const char* rank, bool white) {
  uint64_t squares;
  std::memcpy(&squares, rank + 2, sizeof squares);
  const uint64_t top = 0x8080808080808080ULL;
  const uint64_t whites = (squares + 0x1F1F1F1F1F1F1F1FULL) & top;
  return white ? whites : (squares + 0x3F3F3F3F3F3F3F3FULL) & top & ~whites;
}

}  // namespace orv
