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
// Fixed size, allocated once; clear() is a generation step (a real wipe only
// when the 32-bit generation wraps).
#include <cstdint>
#include <cstring>
#include <memory>

#include "board/chessboard.h"

namespace orv {

class EvalCache {
 public:
  static constexpr int SLOTS = 1 << 16;

  EvalCache() : entries(new Entry[SLOTS]()) {}

  // Forgets every entry (the weights may change between searches).
  void clear() {
    if (++generation == 0) {
      for (int i = 0; i < SLOTS; ++i) entries[i].stamp = 0;
      generation = 1;
    }
  }

  // The cached score of cb under (castle, topcaller), or compute() stored
  // and returned.
  template <class Compute>
  float get(const Chessboard& cb, float castle, bool topcaller, Compute&& compute) {
    Key k;
    for (int r = 0; r < 8; ++r) std::memcpy(&k.rows[r], &cb.board[r + 2][2], sizeof k.rows[r]);
    k.context = static_cast<uint32_t>(cb.wturn) | static_cast<uint32_t>(cb.wcastleshort) << 1 |
                static_cast<uint32_t>(cb.wcastlelong) << 2 | static_cast<uint32_t>(cb.bcastleshort) << 3 |
                static_cast<uint32_t>(cb.bcastlelong) << 4 | static_cast<uint32_t>(cb.movenr > 20) << 5 |
                static_cast<uint32_t>(topcaller) << 6;
    std::memcpy(&k.castleBits, &castle, sizeof k.castleBits);
    const uint64_t slotKey = static_cast<uint64_t>(cb.getHashKey());
    Entry& e = entries[(slotKey ^ (slotKey >> 32)) & (SLOTS - 1)];
    if (e.stamp == generation && e.key == k) return e.score;
    const float score = compute();
    e.key = k;
    e.stamp = generation;
    e.score = score;
    return score;
  }

 private:
  struct Key {
    uint64_t rows[8];     // ranks 1..8, files a..h, the grid's letters
    uint32_t context;     // side to move, castling rights, late game, engine colour
    uint32_t castleBits;  // the castling bonus, bit for bit
    bool operator==(const Key& o) const {
      uint64_t diff = (static_cast<uint64_t>(context) ^ o.context) | (static_cast<uint64_t>(castleBits) ^ o.castleBits);
      for (int r = 0; r < 8; ++r) diff |= rows[r] ^ o.rows[r];
      return diff == 0;
    }
  };
  struct Entry {
    Key key{};
    uint32_t stamp = 0;
    float score = 0.0f;
  };
  std::unique_ptr<Entry[]> entries;
  uint32_t generation = 1;
};

}  // namespace orv
