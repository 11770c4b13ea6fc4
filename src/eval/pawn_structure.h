#pragma once
// PawnStructure: per-file summary of both sides' pawns, refreshed from the
// grid at the start of every evaluation.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv {

class Chessboard;

// Square numbers: square s is grid row 2 + s / 8, column 2 + s % 8 (a1 = 0,
// h1 = 7, a8 = 56); a square set is a word with bit s for square s.
inline int gridRowOf(int s) { return 2 + (s >> 3); }
inline int gridColOf(int s) { return 2 + (s & 7); }

// The letters of the 64 squares of a grid, read once, from which square sets
// are taken. With SSE2 the squares are four vectors of two ranks each
// (square s in byte s % 16 of vector s / 16).
class GridSquares {
 public:
  explicit GridSquares(const char board[12][12]) {
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
      const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&board[2 + 2 * k][2]));
      const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&board[3 + 2 * k][2]));
      ranks_[k] = _mm_unpacklo_epi64(low, high);
    }
#else
    for (int s = 0; s < 64; ++s) cells_[s] = board[gridRowOf(s)][gridColOf(s)];
#endif
  }

  // The squares holding `letter`.
  [[nodiscard]] uint64_t holding(char letter) const {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(letter);
    return collect([v](__m128i x) { return _mm_cmpeq_epi8(x, v); });
#else
    uint64_t set = 0;
    for (int s = 0; s < 64; ++s) set |= static_cast<uint64_t>(cells_[s] == letter) << s;
    return set;
#endif
  }

  // The squares holding a rook, knight or bishop of either colour. The
  // letters of the two colours differ only in bit 5 (0x20), which '.' has
  // set already, so setting it folds the colours together.
  [[nodiscard]] uint64_t minorsAndRooks() const {
#if defined(__SSE2__)
    return collect([](__m128i x) {
      const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20));
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('r')),
                                       _mm_cmpeq_epi8(folded, _mm_set1_epi8('n'))),
                          _mm_cmpeq_epi8(folded, _mm_set1_epi8('b')));
    });
#else
    uint64_t set = 0;
    for (int s = 0; s < 64; ++s) {
      const char c = static_cast<char>(cells_[s] | 0x20);
      set |= static_cast<uint64_t>(c == 'r' || c == 'n' || c == 'b') << s;
    }
    return set;
#endif
  }

 private:
#if defined(__SSE2__)
  // The squares whose byte `test` turns into all ones.
  template <class Test>
  [[nodiscard]] uint64_t collect(Test test) const {
    auto bits = [&](int k) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test(ranks_[k])))); };
    return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
  }
  __m128i ranks_[4];
#else
  char cells_[64];
#endif
};

// Where the pawns stand: the squares of the white and of the black pawns.
// The two words are the whole input of the pawn summary, so they key its
// table exactly.
struct PawnPlacement {
  uint64_t white = 0;
  uint64_t black = 0;
  friend bool operator==(const PawnPlacement&, const PawnPlacement&) = default;
};

[[nodiscard]] inline PawnPlacement pawnPlacement(const GridSquares& squares) {
  return {squares.holding('p'), squares.holding('P')};
}

[[nodiscard]] inline PawnPlacement pawnPlacement(const char board[12][12]) {
  return pawnPlacement(GridSquares(board));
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
  // The per-file pawn terms of the evaluation, as sets of files (bit f for
  // file f), White's and Black's:
  //   doubled  two pawns on the file;  tripled  more than two;
  //   isolated a pawn on files b..g, no own pawn on either neighbour file;
  //   backward a pawn on files b..g, no own pawn on one neighbour file and
  //            exactly one on the other, that one ahead of this file's front
  //            pawn (row compared as stored in w/bpawnsrow);
  //   passed   the file's passed flag.
  // termFiles has every file that is in any of the ten sets.
  uint8_t wdoubled = 0, wtripled = 0, wisolated = 0, wbackward = 0, wpassed = 0;
  uint8_t bdoubled = 0, btripled = 0, bisolated = 0, bbackward = 0, bpassed = 0;
  uint8_t termFiles = 0;

  // Recomputes every field from the pawn placement alone.
  //
  // A file is passed for White when it holds white pawns, no black pawn, and
  // the most advanced white pawn stands level with or beyond the most
  // advanced black pawn of each neighbouring file that has one (and the
  // mirror for Black). Only the front pawn of each file is compared.
  void compute(const PawnPlacement& pawns);
};

// PawnStructure: the summary of the board last passed to update(), read
// through the PawnFiles fields, or of a placement passed to lookup(). The summary is a pure function of the pawn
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
  // update() for a placement already taken; returns the table's copy.
  const PawnFiles& update(const PawnPlacement& pawns) {
    const PawnFiles& files = lookup(pawns);
    static_cast<PawnFiles&>(*this) = files;
    return files;
  }
  // The summary of `pawns`, from the table (computed there first if it is
  // not kept yet). The reference stays valid until the next lookup or update;
  // this object's own fields are left alone.
  [[nodiscard]] const PawnFiles& lookup(const PawnPlacement& pawns) {
    Entry& e = table_[slotOf(pawns)];
    if (!(e.pawns == pawns)) {
      e.pawns = pawns;
      e.files.compute(pawns);
    }
    return e.files;
  }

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
