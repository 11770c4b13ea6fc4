#pragma once
// PawnStructure: per-file summary of both sides' pawns, recomputed from the
// grid at the start of every evaluation.
#include <bit>
#include <cstdint>
#include <cstring>

namespace orv {

class Chessboard;

// The eight squares of a grid row, columns 2..9, as the bytes of a word:
// column 2 + k in byte k.
inline uint64_t gridRow(const char row[12]) {
  uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&x, row + 2, sizeof x);
  } else {
    for (int k = 0; k < 8; ++k) x |= static_cast<uint64_t>(static_cast<unsigned char>(row[2 + k])) << (8 * k);
  }
  return x;
}

// The top bit of every byte of x that equals v, and no other bit.
inline uint64_t bytesEqual(uint64_t x, char v) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
  const uint64_t y = x ^ (ones * static_cast<unsigned char>(v));
  // A byte of t has its top bit clear exactly when that byte of y is zero;
  // no carry crosses from one byte into the next.
  const uint64_t t = ((y & low7) + low7) | y;
  return ~t & ~low7;
}

struct PawnStructure {
  int32_t wpawnscol[8] = {};   // white pawns on the file
  int32_t bpawnscol[8] = {};   // black pawns on the file
  int32_t wpawnsrow[8] = {};   // row of the most advanced white pawn; 0 for none
  int32_t bpawnsrow[8] = {};   // row of the most advanced black pawn; 9 for none
  bool wpassedpawns[8] = {};
  bool bpassedpawns[8] = {};
  int32_t wpawnsum = 0;
  int32_t bpawnsum = 0;

  // Recomputes every field from the grid letters alone.
  //
  // A file is passed for White when it holds white pawns, no black pawn, and
  // the most advanced white pawn stands level with or beyond the most
  // advanced black pawn of each neighbouring file that has one (and the
  // mirror for Black). Only the front pawn of each file is compared.
  void update(const char board[12][12]);
  void update(const Chessboard& cb);
};

}  // namespace orv
