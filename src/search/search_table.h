#pragma once
// SearchTable: the transposition table as one search thread sees it.
//
// It has two forms, and the search never asks which one it talks to:
// - chained (one thread): Hashtable64 over a HashValPool of records. Every
//   position of a search keeps its own record, in a chain, and the record's
//   address stays the position's for the whole search (abe hands it on to
//   the store and to the move ordering as `known`);
// - shared (several threads): one SharedTable that every thread's
//   SearchTable points to. Its entries are packed words that name moves by
//   number, so a probe unpacks a copy into this thread's own slot.
//
// The main thread's table owns the storage and changes form between
// searches (useShared); a helper's table is attached to the main one
// (attach) and has no storage of its own.
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "hashing/hashtable64.h"
#include "movetables/move_table.h"
#include "search/hash_value.h"
#include "search/shared_table.h"

namespace orv {

class SearchTable {
 public:
  // Probe slots: one per ply index of the search (a null-move child may sit
  // three plies below the last row), and one for lookups outside a node.
  static constexpr int SPARE_SLOT = 44;
  // Memory of the chained table per bucket: the bucket, its pool entry and record.
  static constexpr int64_t BYTES_PER_BUCKET = Hashtable64<HashValue>::BYTES_PER_BUCKET + sizeof(HashValue);

  // The chained form, sized for `hashsize` entries (at least one) and made
  // ready by this thread; throws std::bad_alloc when the system cannot give it.
  explicit SearchTable(int32_t hashsize) : chainedTable(hashsize), pool(chainedTable.getMod()) {
    chainedTable.touch(0, 1);
    pool.touch(0, 1);
  }

  // The memory the table built for `hashsize` takes, in either form (its
  // bucket count is the prime above the size moved off a power of two, up to
  // 1.26 x it; the shared form gets the same bytes).
  [[nodiscard]] static int64_t bytesFor(int32_t hashsize) {
    const int mod = Hashtable64<HashValue>::getPrime(Hashtable64<HashValue>::getNotPowerOfTwo(hashsize));
    return static_cast<int64_t>(mod) * BYTES_PER_BUCKET;
  }

  // --- what the search calls ---
  // The record of `key` (moves of `moves`), or null. In the chained form the
  // record itself, which stays the position's record for this search; in the
  // shared form a copy in probe slot `slot`, valid until that slot is
  // probed again.
  // (The chained lookup is the hot one and stays inline; the shared one is
  // a call.)
  HashValue* probe(int64_t key, MoveTable& moves, int slot) {
    if (shared == nullptr) return chainedTable.get(key);
    return probeShared(key, moves, slot);
  }

  // Stores a search result for `key`. `known` is the position's record when
  // the caller already holds it from probe (chained form only). A shallower
  // result replaces a deeper one only to add a missing move. When the
  // chained pool is used up, only a result with a move and fewer than
  // `keepDepth` plies from the root (`fromRoot`) gets a record past it.
  void store(int64_t key, Move* move, Move* nextBestMove, float score, int depth, int nodetype,
             HashValue* known, int fromRoot, int keepDepth) {
    if (shared != nullptr) {
      shared->store(key, move, nextBestMove, score, depth, nodetype);
      return;
    }
    if (HashValue* e = known != nullptr ? known : chainedTable.get(key)) {
      if (depth < e->depth && (e->move != nullptr || move == nullptr)) return;
      e->set(move, nextBestMove, score, depth, nodetype);
      return;
    }
    HashValue* e = pool.getNext();
    if (e == nullptr) {
      // Past the pool: keep only entries with a move near the root.
      if (move == nullptr) return;
      if (keepDepth <= fromRoot) return;
      e = pool.getExtra();
    }
    e->set(move, nextBestMove, score, depth, nodetype);
    chainedTable.put(key, e);
  }

  // Empties the table; in the shared form only while no thread searches.
  void clear() {
    if (shared != nullptr) {
      shared->clear();
      return;
    }
    chainedTable.clear();
    pool.reset();
  }

  // Per mille of the table in use (the chained form counts its pool, and
  // reads full once records past the pool are out).
  [[nodiscard]] int hashfull() const {
    if (shared != nullptr) return shared->hashfull();
    const int size = pool.getSize();
    if (size <= 0 || pool.extraInUse() > 0) return 1000;
    return static_cast<int>(static_cast<int64_t>(pool.used()) * 1000 / size);
  }

  // --- the main thread's, between searches ---
  // Replaces the storage by a table of `hashsize` entries in the form asked
  // for: the new table is built before the old one goes, so when the system
  // cannot give it the old table stays, and the answer is false. The shared
  // form gets the memory the chained one would take.
  // The new table is made ready here, once the old one is gone: `threads`
  // threads (the engine's search threads) each write a zero byte on every
  // page of their share of it, so the search finds its memory in place (the
  // system is also asked for huge pages: see ZeroedArray). The table stays
  // empty.
  bool build(int32_t hashsize, bool sharedForm, int threads = 1) {
    try {
      if (sharedForm) {
        auto table = std::make_unique<SharedTable>(bytesFor(hashsize));
        // The chained storage shrinks to one bucket while the shared one is in use.
        if (!ownShared) setChained(1, 1);
        ownShared = std::move(table);
        shared = ownShared.get();
        touchInParallel(threads, [this](int part, int parts) { ownShared->touch(part, parts); });
        return true;
      }
      setChained(hashsize, threads);
      ownShared.reset();
      shared = nullptr;
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  [[nodiscard]] bool isShared() const { return shared != nullptr; }
  // A helper's table: the main thread's shared storage (or none).
  void attach(const SearchTable& owner) { shared = owner.shared; }

  // --- the chained form's parts (tests) ---
  Hashtable64<HashValue>& chained() { return chainedTable; }
  HashValPool& records() { return pool; }

 private:
  HashValue* probeShared(int64_t key, MoveTable& moves, int slot);
  void setChained(int32_t hashsize, int threads) {
    Hashtable64<HashValue> table(hashsize);
    HashValPool records(table.getMod());
    chainedTable = std::move(table);
    pool = std::move(records);
    touchInParallel(threads, [this](int part, int parts) {
      chainedTable.touch(part, parts);
      pool.touch(part, parts);
    });
  }

  Hashtable64<HashValue> chainedTable;
  HashValPool pool;
  std::unique_ptr<SharedTable> ownShared;
  SharedTable* shared = nullptr;  // the table all threads use when more than one searches
  std::array<HashValue, SPARE_SLOT + 1> copies{};
};

}  // namespace orv
