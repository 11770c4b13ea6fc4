#pragma once
// Hashtable64: a chained hash table from 64-bit position keys to non-owning
// value pointers, with a prime number of buckets and no resizing.
//
// Buckets are intrusive singly linked lists (head and tail, insertion order)
// over entries taken from a pool of `mod` entries made by the constructor, so
// the first `mod` stores after construction or clear() allocate nothing.
// Entries needed beyond the pool are allocated once and kept: clear() hands
// them out again before allocating more, so repeated fill/clear cycles do not
// grow memory. clear() does not touch the buckets: each bucket carries the
// clear-generation it was last written in, and one from an older generation
// reads as empty (the search clears a large table before every move).
//
// Every array is taken zeroed from the system (ZeroedArray), where zero is
// an empty bucket, a clear generation 0 and a blank pool entry. touch()
// gives the fresh pages their memory before the table is used (the search
// then takes no page faults in it); a size the system cannot give throws
// std::bad_alloc from the constructor.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

#include "hashing/zeroed_array.h"

namespace orv {

namespace hashtable_detail {
int getNotPowerOfTwo(int n);
int getPrime(int n);
}  // namespace hashtable_detail

template <class Value>
class Hashtable64 {
 public:
  struct HashEntry {
    int64_t key = 0;
    Value* value = nullptr;
    HashEntry* next = nullptr;
  };

  explicit Hashtable64(int size)
      : mod(getPrime(getNotPowerOfTwo(size))),
        heads(static_cast<std::size_t>(mod)),
        tails(static_cast<std::size_t>(mod)),
        stamps(static_cast<std::size_t>(mod)),
        hashEntries(static_cast<std::size_t>(mod)) {}

  // Memory of the table per bucket: head, tail, clear stamp and pool entry.
  static constexpr int64_t BYTES_PER_BUCKET = 2 * sizeof(HashEntry*) + sizeof(uint32_t) + sizeof(HashEntry);

  [[nodiscard]] int size() const { return entries; }

  // Deletes the first entry with this key; the entry does not return to the pool.
  void remove(int64_t key) {
    const int b = hashFunction(key);
    HashEntry* prev = nullptr;
    for (HashEntry* e = head(b); e; prev = e, e = e->next) {
      if (e->key != key) continue;
      if (prev) prev->next = e->next; else heads[b] = e->next;
      if (tails[b] == e) tails[b] = prev;
      --entries;
      return;
    }
  }

  // Appends a new entry at the end of the key's bucket (no replacement).
  void put(int64_t key, Value* value) {
    const int b = hashFunction(key);
    ++entries;
    HashEntry* e;
    if (nextEntry < mod) {
      e = &hashEntries[nextEntry++];
    } else if (overflowUsed < overflow.size()) {
      e = &overflow[overflowUsed++];
    } else {
      e = &overflow.emplace_back();
      ++overflowUsed;
    }
    e->key = key;
    e->value = value;
    e->next = nullptr;
    if (stamps[b] != generation) {
      stamps[b] = generation;
      heads[b] = nullptr;
      tails[b] = nullptr;
    }
    if (tails[b]) tails[b]->next = e; else heads[b] = e;
    tails[b] = e;
  }

  [[nodiscard]] int hashFunction(int64_t key) const {
    int64_t r = key % mod;
    if (r < 0) r += mod;
    return static_cast<int>(r);
  }

  // The value of the first entry with this key, or nullptr.
  [[nodiscard]] Value* get(int64_t key) const {
    for (const HashEntry* e = head(hashFunction(key)); e; e = e->next)
      if (e->key == key) return e->value;
    return nullptr;
  }

  [[nodiscard]] bool containsKey(int64_t key) const {
    for (const HashEntry* e = head(hashFunction(key)); e; e = e->next)
      if (e->key == key) return true;
    return false;
  }

  // Empties every bucket; the pool (and any overflow entries) are whole again.
  void clear() {
    if (++generation == 0) {  // the stamps wrapped: empty every bucket for real
      std::fill(heads.begin(), heads.end(), static_cast<HashEntry*>(nullptr));
      std::fill(tails.begin(), tails.end(), static_cast<HashEntry*>(nullptr));
      std::fill(stamps.begin(), stamps.end(), 0u);
    }
    nextEntry = 0;
    entries = 0;
    overflowUsed = 0;
  }

  // Visits every entry, bucket by bucket, in insertion order within a bucket.
  template <class F>
  void forEach(F&& f) const {
    for (int b = 0; b < mod; ++b)
      for (const HashEntry* e = head(b); e; e = e->next) f(e->key, e->value);
  }

  // Gives share `part` of `parts` of every array its memory (zeros stay
  // zeros); for a table just built, before anything is stored.
  void touch(int part, int parts) {
    heads.touch(part, parts);
    tails.touch(part, parts);
    stamps.touch(part, parts);
    hashEntries.touch(part, parts);
  }

  [[nodiscard]] int getMod() const { return mod; }
  [[nodiscard]] int poolUsed() const { return nextEntry; }
  [[nodiscard]] std::size_t overflowAllocated() const { return overflow.size(); }

  static int getNotPowerOfTwo(int n) { return hashtable_detail::getNotPowerOfTwo(n); }
  static int getPrime(int n) { return hashtable_detail::getPrime(n); }

 private:
  // The first entry of bucket b, or nullptr if the bucket is empty or was
  // last written before the latest clear().
  [[nodiscard]] HashEntry* head(int b) const { return stamps[b] == generation ? heads[b] : nullptr; }

  int mod;
  ZeroedArray<HashEntry*> heads;
  ZeroedArray<HashEntry*> tails;
  ZeroedArray<uint32_t> stamps;  // clear-generation each bucket was last written in
  uint32_t generation = 0;
  ZeroedArray<HashEntry> hashEntries;
  int nextEntry = 0;
  int entries = 0;
  std::deque<HashEntry> overflow;  // stable addresses; reused after clear()
  std::size_t overflowUsed = 0;
};

}  // namespace orv
