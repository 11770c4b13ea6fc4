#pragma once
// HashValue: what the transposition table remembers about one position.
// HashValPool: the preallocated HashValue records that fill the table.
//
// The pool holds one record per bucket of the table; a search takes them in
// order and reset() hands them out again from the first. Records that the
// search needs beyond the pool are allocated once and kept in `extra`:
// after reset() they are handed out again before anything new is allocated,
// so memory does not grow from search to search.
#include <cstdint>
#include <deque>

#include "board/move.h"
#include "hashing/zeroed_array.h"

namespace orv {

struct HashValue {
  static constexpr int32_t PVNODE = 0;     // exact score
  static constexpr int32_t ALPHANODE = 1;  // upper bound: no move raised alpha
  static constexpr int32_t BETANODE = 2;   // lower bound: a cutoff

  Move* move = nullptr;          // best move; none when nothing raised alpha
  Move* nextBestMove = nullptr;  // the move that was best before `move`
  float score = 0.0f;            // from the side to move's point of view
  int32_t depth = 0;             // effective depth searched
  int32_t nodetype = 0;

  void set(Move* m, Move* nextBest, float s, int32_t d, int32_t type) {
    move = m;
    nextBestMove = nextBest;
    score = s;
    depth = d;
    nodetype = type;
  }
};

class HashValPool {
 public:
  // The records come zeroed (an empty record) and untouched until used;
  // throws std::bad_alloc when the system cannot give them.
  explicit HashValPool(int size) : pool(static_cast<std::size_t>(size)), size(size) {}

  // The next unused pool record, or nullptr once all `size` are out.
  HashValue* getNext() { return next < size ? &pool[static_cast<std::size_t>(next++)] : nullptr; }
  [[nodiscard]] bool hasNext() const { return next < size; }
  // A record past the pool: reuses one from an earlier search when it can.
  HashValue* getExtra() {
    if (extraUsed < extra.size()) return &extra[extraUsed++];
    ++extraUsed;
    return &extra.emplace_back();
  }
  // Hands out every record again from the first; contents stay until `set`.
  void reset() {
    next = 0;
    extraUsed = 0;
  }

  // Gives share `part` of `parts` of the pool its memory (see ZeroedArray).
  void touch(int part, int parts) { pool.touch(part, parts); }

  [[nodiscard]] int getSize() const { return size; }
  [[nodiscard]] int used() const { return next; }
  [[nodiscard]] std::size_t extraAllocated() const { return extra.size(); }
  [[nodiscard]] std::size_t extraInUse() const { return extraUsed; }

 private:
  ZeroedArray<HashValue> pool;
  int next = 0;
  int size;
  std::deque<HashValue> extra;  // stable addresses: the table points into it
  std::size_t extraUsed = 0;
};

}  // namespace orv
