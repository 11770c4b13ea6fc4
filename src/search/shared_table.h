#pragma once
// SharedTable: the transposition table when more than one thread searches.
//
// Every search thread has its own board, and with it its own move
// instances; the table therefore names moves by their number (Move::id),
// which is the same in every board, and each thread turns a number back
// into its own move.
//
// No lock: an entry is three 64-bit words, each read and written as a
// relaxed atomic (std::atomic_ref over the plain words of a zeroed array).
// The first word is the key XORed with the other two, so an entry that one
// thread reads while another writes it (words of two different stores) no
// longer matches its key and reads as absent; nothing else is shared. A
// move number read from such a mix could still name any move, so a probe
// also refuses numbers past the table and the search uses a table move
// only where it is one of the position's own legal moves.
//
// How its rules differ from the one-thread table (Hashtable64 with the
// HashValPool), which keeps every position of a search in a chain:
// - fixed room: buckets of CLUSTER entries, no pool and nothing allocated
//   during a search; a new position takes an empty entry of its bucket,
//   else one left from an earlier search, else the one of least depth;
// - a position already in the table is updated by the same rule as one
//   thread's table (a shallower result replaces a deeper one only to add a
//   missing move), but two threads storing at once may each win;
// - clearing is a new generation number: entries of older searches read
//   as absent and are taken over as they are met.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "hashing/zeroed_array.h"
#include "movetables/move_table.h"
#include "search/hash_value.h"

namespace orv {

class SharedTable {
 public:
  static constexpr int CLUSTER = 4;
  struct Entry {
    uint64_t check;  // key ^ data ^ meta
    uint64_t data;   // move number + 1, next best move number + 1 (0: none), score bits
    uint64_t meta;   // depth (16 bits, two's complement), node type (8), generation (32, high)
  };
  static constexpr int64_t BYTES_PER_ENTRY = sizeof(Entry);

  // A table of at most `bytes` (at least one bucket). Throws std::bad_alloc
  // when the system cannot give it.
  explicit SharedTable(int64_t bytes)
      : clusters(static_cast<uint64_t>(std::max<int64_t>(1, bytes / (BYTES_PER_ENTRY * CLUSTER)))),
        entries(static_cast<std::size_t>(clusters) * CLUSTER) {}

  // Entries of earlier searches read as absent from now on. Called only
  // while no other thread uses the table (before the helpers start).
  void clear() {
    if (++generation == 0) {  // wrapped: zero every entry for real
      std::fill(entries.begin(), entries.end(), Entry{0, 0, 0});
      generation = 1;
    }
  }

  // The record of `key` in `out`, with moves of `moves`; false when absent.
  bool probe(int64_t key, MoveTable& moves, HashValue& out) const {
    const Entry* c = cluster(key);
    for (int i = 0; i < CLUSTER; ++i) {
      const uint64_t check = load(c[i].check), data = load(c[i].data), meta = load(c[i].meta);
      if ((check ^ data ^ meta) != static_cast<uint64_t>(key) || (meta >> 32) != generation) continue;
      out.move = moveFor(data & 0xFFFF, moves);
      out.nextBestMove = moveFor((data >> 16) & 0xFFFF, moves);
      out.score = std::bit_cast<float>(static_cast<uint32_t>(data >> 32));
      out.depth = static_cast<int16_t>(meta & 0xFFFF);
      out.nodetype = static_cast<int32_t>((meta >> 16) & 0xFF);
      return true;
    }
    return false;
  }

  void store(int64_t key, const Move* move, const Move* nextBest, float score, int depth, int nodetype) {
    Entry* c = cluster(key);
    Entry* target = nullptr;
    int targetDepth = 0;
    for (int i = 0; i < CLUSTER; ++i) {
      const uint64_t check = load(c[i].check), data = load(c[i].data), meta = load(c[i].meta);
      const bool current = (meta >> 32) == generation;
      if (current && (check ^ data ^ meta) == static_cast<uint64_t>(key)) {
        const int old = static_cast<int16_t>(meta & 0xFFFF);
        if (depth < old && ((data & 0xFFFF) != 0 || move == nullptr)) return;
        target = &c[i];
        break;
      }
      // Empty or from an earlier search: take it; else the shallowest.
      const int d = current ? static_cast<int16_t>(meta & 0xFFFF) : -32768;
      if (target == nullptr || d < targetDepth) {
        target = &c[i];
        targetDepth = d;
      }
    }
    const uint64_t data = number(move) | number(nextBest) << 16 |
                          static_cast<uint64_t>(std::bit_cast<uint32_t>(score)) << 32;
    const uint64_t meta = static_cast<uint64_t>(static_cast<uint16_t>(std::clamp(depth, -32768, 32767))) |
                          static_cast<uint64_t>(nodetype & 0xFF) << 16 | static_cast<uint64_t>(generation) << 32;
    std::atomic_ref<uint64_t>(target->data).store(data, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(target->meta).store(meta, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(target->check).store(static_cast<uint64_t>(key) ^ data ^ meta,
                                                   std::memory_order_relaxed);
  }

  // Per mille of the first thousand entries holding this search's records.
  [[nodiscard]] int hashfull() const {
    const std::size_t n = std::min<std::size_t>(1000, entries.size());
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) used += (load(entries[i].meta) >> 32) == generation ? 1 : 0;
    return static_cast<int>(used * 1000 / n);
  }
  [[nodiscard]] std::size_t size() const { return entries.size(); }
  // Gives share `part` of `parts` of the entries their memory (see
  // ZeroedArray); for a table just built, before any thread uses it.
  void touch(int part, int parts) { entries.touch(part, parts); }
  // Entry i of the key's bucket, for tests that tear an entry by hand.
  Entry& slot(int64_t key, int i) { return cluster(key)[i]; }

 private:
  static uint64_t load(const uint64_t& word) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
  }
  static uint64_t number(const Move* m) { return m == nullptr ? 0 : static_cast<uint64_t>(m->id) + 1; }
  static Move* moveFor(uint64_t n, MoveTable& moves) {
    return n == 0 || n > moves.allMoves().size() ? nullptr : moves.byId(static_cast<uint16_t>(n - 1));
  }
  // The key's bucket: the high half of key x bucket count (a multiply,
  // where the one-thread table divides by a prime).
  Entry* cluster(int64_t key) const {
    const auto k = static_cast<unsigned __int128>(static_cast<uint64_t>(key));
    return const_cast<Entry*>(&entries[static_cast<std::size_t>((k * clusters) >> 64) * CLUSTER]);
  }

  uint64_t clusters;
  ZeroedArray<Entry> entries;
  // This search's number; written by the main thread between searches only.
  uint32_t generation = 1;
};

}  // namespace orv
