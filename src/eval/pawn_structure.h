#pragma once
// PawnStructure: per-file summary of both sides' pawns, refreshed from the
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

// Where the pawns stand, one word per colour: byte f (file a = 0) has bit k
// set when row 2 + k of that file holds a pawn of the colour. The two words
// are the whole input of the pawn summary, so they key its table exactly.
struct PawnPlacement {
  uint64_t white = 0;
  uint64_t black = 0;
  friend bool operator==(const PawnPlacement&, const PawnPlacement&) = default;
};

[[nodiscard]] inline PawnPlacement pawnPlacement(const char board[12][12]) {
  PawnPlacement p;
  for (int k = 0; k < 8; ++k) {
    const uint64_t squares = gridRow(board[2 + k]);
    // bytesEqual leaves bit 7 of each matching byte; move it to bit k.
    p.white |= bytesEqual(squares, 'p') >> (7 - k);
    p.black |= bytesEqual(squares, 'P') >> (7 - k);
  }
  return p;
}

// The per-file summary itself.
struct PawnFiles {
  int32_t wpawnscol[8] = {};   // white pawns on the file
  int32_t bpawnscol[8] = {};   // black pawns on the file
  int32_t wpawnsrow[8] = {};   // row of the most advanced white pawn; 0 for none
  int32_t bpawnsrow[8] = {};   // row of the most advanced black pawn; 9 for none
  bool wpassedpawns[8] = {};
  bool bpassedpawns[8] = {};
  int32_t wpawnsum = 0;
  int32_t bpawnsum = 0;

  // Recomputes every field from the pawn placement alone.
  //
  // A file is passed for White when it holds white pawns, no black pawn, and
  // the most advanced white pawn stands level with or beyond the most
  // advanced black pawn of each neighbouring file that has one (and the
  // mirror for Black). Only the front pawn of each file is compared.
  void compute(const PawnPlacement& pawns);
};

// PawnStructure: the summary of the board last passed to update(), read
// through the PawnFiles fields. The summary is a pure function of the pawn
// placement, and a search meets the same few pawn placements again and
// again, so update() keeps the summaries it computed in a small table
// indexed by a hash of the placement and tagged with the whole placement:
// a hit is exact, never a collision. The table is part of the object
// (allocated once with it); update() allocates nothing.
struct PawnStructure : PawnFiles {
  static constexpr int TABLE_BITS = 10;
  static constexpr int TABLE_SIZE = 1 << TABLE_BITS;

  PawnStructure();
  void update(const char board[12][12]);
  void update(const Chessboard& cb);

  // The table entry a placement is kept in.
  [[nodiscard]] static int slotOf(const PawnPlacement& pawns) {
    const uint64_t mix = pawns.white * 0x9E3779B97F4A7C15ULL ^ pawns.black * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<int>(mix >> (64 - TABLE_BITS));
  }

 private:
  struct Entry {
    PawnPlacement pawns;
    PawnFiles files;
  };
  Entry table_[TABLE_SIZE];
};

}  // namespace orv
