#include "eval/pawn_structure.h"

#include <bit>

#include "board/chessboard.h"

namespace orv {

namespace {

// No board has a white and a black pawn on the same square, so a tag with
// every bit set in both words marks an empty table entry.
constexpr PawnPlacement NO_PAWNS_SEEN{~0ULL, ~0ULL};

// The square set turned file-major: square (row 2 + k, column 2 + f) moves
// from bit 8k + f to bit 8f + k, so byte f holds file f with bit k for row
// 2 + k (a flip about the a1-h8 diagonal).
uint64_t fileMajor(uint64_t x) {
  uint64_t t = 0x0f0f0f0f00000000ULL & (x ^ (x << 28));
  x ^= t ^ (t >> 28);
  t = 0x3333000033330000ULL & (x ^ (x << 14));
  x ^= t ^ (t >> 14);
  t = 0x5500550055005500ULL & (x ^ (x << 7));
  x ^= t ^ (t >> 7);
  return x;
}

// The bit count of each byte of x, in that byte.
uint64_t byteCounts(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  return (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
}

// For a word of per-file counts (each byte at most 8): the top bit of each
// byte whose count is at least n (1 <= n <= 8), or equal to n. No byte sum
// passes 255, so nothing carries from one byte into the next.
uint64_t atLeast(uint64_t counts, unsigned n) {
  return (counts + 0x0101010101010101ULL * (128 - n)) & 0x8080808080808080ULL;
}
uint64_t equalTo(uint64_t counts, unsigned n) {
  return ~atLeast(counts ^ (0x0101010101010101ULL * n), 1) & 0x8080808080808080ULL;
}

// The set of files whose byte has its top bit set (bit f for byte f): the
// multiplier moves bit 8f + 7 >> 7 = 8f to bit 56 + f, without carries.
unsigned filesWhere(uint64_t topBits) {
  return static_cast<unsigned>((((topBits >> 7) * 0x0102040810204080ULL) >> 56) & 0xffu);
}

}  // namespace

void PawnFiles::compute(const PawnPlacement& pawns) {
  const uint64_t whiteFiles = fileMajor(pawns.white), blackFiles = fileMajor(pawns.black);
  const uint64_t whiteCounts = byteCounts(whiteFiles), blackCounts = byteCounts(blackFiles);
  for (int f = 0; f < 8; ++f) {
    const unsigned white = static_cast<unsigned>(whiteFiles >> (8 * f)) & 0xffu;
    const unsigned black = static_cast<unsigned>(blackFiles >> (8 * f)) & 0xffu;
    wpawnscol[f] = static_cast<int32_t>(whiteCounts >> (8 * f)) & 0xff;
    bpawnscol[f] = static_cast<int32_t>(blackCounts >> (8 * f)) & 0xff;
    // Bit k is row 2 + k: White's front pawn is the highest bit, Black's the lowest.
    wpawnsrow[f] = white != 0 ? 1 + std::bit_width(white) : 0;
    bpawnsrow[f] = black != 0 ? 2 + std::countr_zero(black) : 9;
  }
  // File sets from the per-file counts: with pawns, with exactly one, two,
  // more than two.
  const unsigned wHas = filesWhere(atLeast(whiteCounts, 1)), bHas = filesWhere(atLeast(blackCounts, 1));
  const unsigned wOne = filesWhere(equalTo(whiteCounts, 1)), bOne = filesWhere(equalTo(blackCounts, 1));
  const unsigned wTwo = filesWhere(equalTo(whiteCounts, 2)), bTwo = filesWhere(equalTo(blackCounts, 2));
  const unsigned wMore = filesWhere(atLeast(whiteCounts, 3)), bMore = filesWhere(atLeast(blackCounts, 3));
  wpawnsum = static_cast<int32_t>((whiteCounts * 0x0101010101010101ULL) >> 56);
  bpawnsum = static_cast<int32_t>((blackCounts * 0x0101010101010101ULL) >> 56);

  // In the shifted sets bit f stands for file f - 1 (<< 1) or f + 1 (>> 1).
  constexpr unsigned INNER = 0x7e;  // files b..g
  const auto set = [](unsigned x) { return static_cast<uint8_t>(x & 0xffu); };
  wdoubled = set(wTwo);
  bdoubled = set(bTwo);
  wtripled = set(wMore);
  btripled = set(bMore);
  wisolated = set(wHas & INNER & ~(wHas << 1) & ~(wHas >> 1));
  bisolated = set(bHas & INNER & ~(bHas << 1) & ~(bHas >> 1));

  // Backward: no own pawn on one neighbour file and exactly one on the
  // other; then the rows decide.
  wbackward = bbackward = 0;
  for (unsigned c = wHas & INNER & ((~(wHas << 1) & (wOne >> 1)) | (~(wHas >> 1) & (wOne << 1))); c != 0; c &= c - 1) {
    const int f = std::countr_zero(c);
    const int L = wpawnscol[f - 1], R = wpawnscol[f + 1];
    if ((L == 0 && R == 1 && wpawnsrow[f] < wpawnsrow[f + 1]) || (R == 0 && L == 1 && wpawnsrow[f] < wpawnsrow[f - 1]))
      wbackward |= static_cast<uint8_t>(1u << f);
  }
  for (unsigned c = bHas & INNER & ((~(bHas << 1) & (bOne >> 1)) | (~(bHas >> 1) & (bOne << 1))); c != 0; c &= c - 1) {
    const int f = std::countr_zero(c);
    const int L = bpawnscol[f - 1], R = bpawnscol[f + 1];
    if ((L == 0 && R == 1 && bpawnsrow[f + 1] < bpawnsrow[f]) || (R == 0 && L == 1 && bpawnsrow[f - 1] < bpawnsrow[f]))
      bbackward |= static_cast<uint8_t>(1u << f);
  }

  // Passed: a file with own pawns and none of the other side's, whose front
  // pawn no enemy front pawn on a neighbour file stands ahead of.
  wpassed = bpassed = 0;
  for (unsigned c = wHas & ~bHas; c != 0; c &= c - 1) {
    const int f = std::countr_zero(c);
    bool passed = true;
    if (f > 0 && bpawnscol[f - 1] != 0 && wpawnsrow[f] < bpawnsrow[f - 1]) passed = false;
    if (f < 7 && bpawnscol[f + 1] != 0 && wpawnsrow[f] < bpawnsrow[f + 1]) passed = false;
    if (passed) wpassed |= static_cast<uint8_t>(1u << f);
  }
  for (unsigned c = bHas & ~wHas; c != 0; c &= c - 1) {
    const int f = std::countr_zero(c);
    bool passed = true;
    if (f > 0 && wpawnscol[f - 1] != 0 && wpawnsrow[f - 1] < bpawnsrow[f]) passed = false;
    if (f < 7 && wpawnscol[f + 1] != 0 && wpawnsrow[f + 1] < bpawnsrow[f]) passed = false;
    if (passed) bpassed |= static_cast<uint8_t>(1u << f);
  }
  for (int f = 0; f < 8; ++f) {
    wpassedpawns[f] = (wpassed >> f) & 1u;
    bpassedpawns[f] = (bpassed >> f) & 1u;
  }
  termFiles = wdoubled | wtripled | wisolated | wbackward | wpassed | bdoubled | btripled | bisolated | bbackward |
              bpassed;
}

PawnStructure::PawnStructure() {
  for (Entry& e : table_) e.pawns = NO_PAWNS_SEEN;
}

void PawnStructure::update(const Chessboard& cb) { update(cb.board); }

void PawnStructure::update(const char board[12][12]) {
  (void)update(pawnPlacement(board));
}

}  // namespace orv
