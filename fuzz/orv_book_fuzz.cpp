// Orv's own book format: an image that decodes encodes back to the same
// bytes and holds only board moves; loaded as the engine loads it, every hit
// in the start position and one move from it is a legal move of the board.
//
// Input: the book file's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "book_oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::vector<uint8_t> image(data, data + size);
  std::vector<orv::bookfile::Position> positions;
  if (!orv::fuzz::checkOrvImage(image, positions)) return 0;
  orv::Chessboard& cb = orv::fuzz::sharedBoard();
  cb.reset();
  orv::fuzz::probeAround(image, positions.size(), cb, static_cast<uint32_t>(size));
  orv::fuzz::checkConsistent(cb, "after probing the book");
  return 0;
}
