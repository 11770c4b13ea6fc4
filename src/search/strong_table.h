#pragma once
// StrongTable: the strong search's transposition table.
//
// Unlike the classic table it keeps its records from move to move: a new
// search only steps the age, and records of earlier searches stay usable
// until newer ones push them out. An entry also keeps the position's static
// evaluation, so a node met again skips the evaluation.
//
// One table serves every thread of a search. An entry is two 64-bit words,
// each read and written as a relaxed atomic; the first is the key XORed with
// the second, so an entry torn by two threads writing at once reads as
// absent. A move is stored by its number (Move::id), the same in every
// thread's board; a probe refuses a number past the move table and the
// search uses a table move only where it is one of the position's legal moves.
//
// Data word, low bit first: move number + 1 (16, 0: none), score (16, signed),
// static evaluation (16, signed), depth + 1 (8), bound (2), age (6).
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "hashing/zeroed_array.h"
#include "movetables/move_table.h"

namespace orv {

class StrongTable {
 public:
  static constexpr int CLUSTER = 4;
  static constexpr int BOUND_NONE = 0;
  static constexpr int BOUND_UPPER = 1;  // no move reached alpha: the score is at most this
  static constexpr int BOUND_LOWER = 2;  // a cutoff: the score is at least this
  static constexpr int BOUND_EXACT = 3;
  static constexpr int AGES = 64;
  struct Entry {
    uint64_t check;  // key ^ data
    uint64_t data;
  };
  static constexpr int64_t BYTES_PER_ENTRY = sizeof(Entry);

  struct Record {
    Move* move = nullptr;
    int score = 0;
    int eval = 0;
    int depth = 0;
    int bound = BOUND_NONE;
  };

  // A table of at most `bytes` (at least one cluster); throws std::bad_alloc
  // when the system cannot give it.
  explicit StrongTable(int64_t bytes)
      : clusters(static_cast<uint64_t>(std::max<int64_t>(1, bytes / (BYTES_PER_ENTRY * CLUSTER)))),
        entries(static_cast<std::size_t>(clusters) * CLUSTER),
        sizeInBytes(bytes) {}

  [[nodiscard]] int64_t bytes() const { return sizeInBytes; }
  // Writes every page of a share of the table (contents stay empty), so
  // that the system gives the memory before a search instead of during it.
  void touch(int part, int parts) { entries.touch(part, parts); }

  // A new search: records stored from now on are the young ones; older ones
  // stay readable and are the first to go.
  void newSearch() { age = (age + 1) % AGES; }

  // Forgets everything (a new game). Only while no thread searches.
  void clear() {
    std::fill(entries.begin(), entries.end(), Entry{0, 0});
    age = 0;
  }

  bool probe(int64_t key, MoveTable& moves, Record& out) const {
    const Entry* c = cluster(key);
    for (int i = 0; i < CLUSTER; ++i) {
      const uint64_t check = load(c[i].check), data = load(c[i].data);
      if ((check ^ data) != static_cast<uint64_t>(key) || data == 0) continue;
      const uint64_t n = data & 0xFFFF;
      out.move = n == 0 || n > moves.allMoves().size() ? nullptr : moves.byId(static_cast<uint16_t>(n - 1));
      out.score = static_cast<int16_t>((data >> 16) & 0xFFFF);
      out.eval = static_cast<int16_t>((data >> 32) & 0xFFFF);
      out.depth = static_cast<int>((data >> 48) & 0xFF) - 1;
      out.bound = static_cast<int>((data >> 56) & 3);
      return true;
    }
    return false;
  }

  // Stores a result. A record of the same position is replaced unless it is
  // of this search, deeper by more than a few plies and the new one is not
  // exact; its move stays when the new result has none. Otherwise the
  // entry of the cluster worth least (old age first, then shallow) goes.
  void store(int64_t key, const Move* move, int score, int eval, int depth, int bound) {
    Entry* c = cluster(key);
    Entry* target = nullptr;
    int worth = 0;
    uint64_t keptMove = 0;
    for (int i = 0; i < CLUSTER; ++i) {
      const uint64_t check = load(c[i].check), data = load(c[i].data);
      if ((check ^ data) == static_cast<uint64_t>(key) && data != 0) {
        const int oldDepth = static_cast<int>((data >> 48) & 0xFF) - 1;
        const int oldAge = static_cast<int>(data >> 58);
        if (bound != BOUND_EXACT && oldAge == age && oldDepth > depth + KEEP_DEEPER_PLIES) return;
        keptMove = data & 0xFFFF;
        target = &c[i];
        break;
      }
      const int entryAge = static_cast<int>(data >> 58);
      const int ageGap = (AGES + age - entryAge) % AGES;
      const int w = data == 0 ? -1000 : static_cast<int>((data >> 48) & 0xFF) - 8 * ageGap;
      if (target == nullptr || w < worth) {
        target = &c[i];
        worth = w;
      }
    }
    const uint64_t moveNumber = move != nullptr ? static_cast<uint64_t>(move->id) + 1 : keptMove;
    const uint64_t data = moveNumber | static_cast<uint64_t>(static_cast<uint16_t>(score)) << 16 |
                          static_cast<uint64_t>(static_cast<uint16_t>(eval)) << 32 |
                          static_cast<uint64_t>(std::clamp(depth + 1, 0, 255)) << 48 |
                          static_cast<uint64_t>(bound & 3) << 56 | static_cast<uint64_t>(age) << 58;
    std::atomic_ref<uint64_t>(target->data).store(data, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(target->check).store(static_cast<uint64_t>(key) ^ data, std::memory_order_relaxed);
  }

  // Per mille of the first thousand entries holding a record of this search.
  [[nodiscard]] int hashfull() const {
    const std::size_t n = std::min<std::size_t>(1000, entries.size());
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const uint64_t data = load(entries[i].data);
      used += data != 0 && static_cast<int>(data >> 58) == age ? 1 : 0;
    }
    return static_cast<int>(used * 1000 / n);
  }

 private:
  // A record of this search this much deeper than a new bound survives it.
  static constexpr int KEEP_DEEPER_PLIES = 3;

  static uint64_t load(const uint64_t& word) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
  }
  Entry* cluster(int64_t key) const {
    const auto k = static_cast<unsigned __int128>(static_cast<uint64_t>(key));
    return const_cast<Entry*>(&entries[static_cast<std::size_t>((k * clusters) >> 64) * CLUSTER]);
  }

  uint64_t clusters;
  ZeroedArray<Entry> entries;
  int64_t sizeInBytes;
  int age = 0;  // written by the main thread between searches only
};

}  // namespace orv
