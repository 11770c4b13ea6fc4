#pragma once
// EvalCache: scores of positions already evaluated in the current search.
//
// The evaluation is a pure function of the grid (the attack maps, material,
// king squares and pawn summary all follow from it), the side to move, the
// four castling rights, whether the game is past move number 20, the line's
// castling bonus and the engine's colour, with the weights fixed for the
// search. An entry keeps all of these and is used only when every one
// matches, so a hit returns exactly the score a fresh evaluation would; the
// position key only chooses the slot. Transpositions inside the quiescence
// search evaluate the same position many times.
//
// Fixed size, allocated once and taken zeroed from the system (an all-zero
// entry is stamped with generation 0, which no search uses, so it is empty):
// a cache's pages are touched only as its slots fill, and a search thread's
// cache costs little to build. clear() is a generation step (a real wipe
// only when the 32-bit generation wraps).
#include <cstdint>
#include <cstring>
#include <utility>

#include "board/chessboard.h"
#include "hashing/zeroed_array.h"

namespace orv {

class EvalCache {
 public:
  static constexpr int SLOTS = 1 << 16;

  EvalCache() : entries(makeZeroed<Entry>(SLOTS)) {}

  // Forgets every entry (the weights may change between searches).
  void clear() {
    if (++generation == 0) {
      for (int i = 0; i < SLOTS; ++i) entries[i].stamp = 0;
      generation = 1;
    }
  }

  // The cached score of cb under (castle, topcaller), or compute() stored
  // and returned.
  // Inlined into its caller: it runs at every stand-pat, and a call layer
  // there costs the search measurably.
  template <class Compute>
  [[gnu::always_inline]] float get(const Chessboard& cb, float castle, bool topcaller, Compute&& compute) {
    const uint32_t context =
        static_cast<uint32_t>(cb.wturn) | static_cast<uint32_t>(cb.wcastleshort) << 1 |
        static_cast<uint32_t>(cb.wcastlelong) << 2 | static_cast<uint32_t>(cb.bcastleshort) << 3 |
        static_cast<uint32_t>(cb.bcastlelong) << 4 | static_cast<uint32_t>(cb.movenr > 20) << 5 |
        static_cast<uint32_t>(topcaller) << 6;
    uint32_t castleBits;
    std::memcpy(&castleBits, &castle, sizeof castleBits);
    const uint64_t positionKey = static_cast<uint64_t>(cb.getHashKey());
    Entry& e = entries[(positionKey ^ (positionKey >> 32)) & (SLOTS - 1)];
    // The position key only rules entries out quickly; a hit needs the
    // whole grid and context to match.
    if (e.positionKey == positionKey && e.stamp == generation && e.context == context &&
        e.castleBits == castleBits) {
      const uint64_t diff = forEachRank([&](int r) { return rankOf(cb, r) ^ e.rows[r]; });
      if (diff == 0) return e.score;
    }
    const float score = compute();
    forEachRank([&](int r) { return e.rows[r] = rankOf(cb, r); });
    e.positionKey = positionKey;
    e.stamp = generation;
    e.context = context;
    e.castleBits = castleBits;
    e.score = score;
    return score;
  }

 private:
  // f(0) | f(1) | ... | f(7), written out rank by rank.
  template <class F>
  static uint64_t forEachRank(F&& f) {
    return [&]<size_t... R>(std::index_sequence<R...>) { return (f(static_cast<int>(R)) | ...); }(
        std::make_index_sequence<8>{});
  }

  // The grid's letters of rank r + 1, files a..h.
  static uint64_t rankOf(const Chessboard& cb, int r) {
    uint64_t rank;
    std::memcpy(&rank, &cb.board[r + 2][2], sizeof rank);
    return rank;
  }

  struct Entry {
    uint64_t rows[8] = {};      // ranks 1..8, files a..h, the grid's letters
    uint64_t positionKey = 0;   // the board's hash key (chooses the slot)
    uint32_t stamp = 0;         // generation the entry was written in
    uint32_t context = 0;       // side to move, castling rights, late game, engine colour
    uint32_t castleBits = 0;    // the castling bonus, bit for bit
    float score = 0.0f;
  };
  ZeroedPtr<Entry> entries;
  uint32_t generation = 1;
};

}  // namespace orv
