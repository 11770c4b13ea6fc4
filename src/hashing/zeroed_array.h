#pragma once
// Zeroed storage: arrays of records whose all-zero bytes are a valid, empty
// record, taken from the system already zeroed. A size the system cannot
// give throws std::bad_alloc before anything changes.
//
// An array of 64 KB or more is mapped as fresh pages of its own, which the
// system zero-fills only when each is first touched, so building a big
// array costs neither time nor memory up front, however often arrays were
// made and freed before. (calloc gives the same only while the allocator
// happens to map the array: after a large block is freed it serves arrays
// of that size from its heap, reusing and clearing memory.) An array of at
// least a huge page (2 MB) for a search table starts on a huge-page
// boundary, and the system is asked to back it with huge pages where it offers them (MADV_HUGEPAGE;
// when it does not, the array keeps small pages and nothing else changes).
// A smaller array comes from calloc.
//
// makeZeroed: the storage behind a bare owning pointer, for an array whose
// size is fixed and whose owner indexes it on every node (a board's
// per-position maps, the evaluation cache).
//
// ZeroedArray: the storage with its size, for the search tables. touch()
// writes a zero byte on every page of a share of the array, so that a
// table is made ready before a search instead of by it; the contents stay
// all zero. touchInParallel splits that over several threads.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace orv {

namespace zeroed_detail {

inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
inline constexpr std::size_t PAGE = 4096;
// Arrays from this size on get pages of their own.
inline constexpr std::size_t MAP_FROM_BYTES = std::size_t{64} * 1024;
// Under a sanitizer its own allocator serves every array, so that it keeps
// watching the memory (and knows the pointers stored in it).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool MAP_PAGES = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool MAP_PAGES = false;
#else
inline constexpr bool MAP_PAGES = true;
#endif
#else
inline constexpr bool MAP_PAGES = true;
#endif

// A private anonymous mapping of `bytes` (rounded up to whole pages), or
// nullptr; `mapped` gets its length. With `huge` and from a huge page on,
// it starts on a huge-page boundary and huge pages are asked for.
inline void* mapPages(std::size_t bytes, bool huge, std::size_t& mapped) {
  mapped = (bytes + PAGE - 1) / PAGE * PAGE;
  if (mapped < bytes || mapped > SIZE_MAX - HUGE_PAGE) return nullptr;
  if (!huge || mapped < HUGE_PAGE) {
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  const std::size_t span = mapped + HUGE_PAGE;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  // Give back the slack before and after the aligned part.
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + mapped;
  if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(p, mapped, MADV_HUGEPAGE);  // a refusal leaves small pages
#endif
  return p;
}

// n records of `size` bytes, all zero and untouched; `mapped` is the
// mapping's length, 0 for a calloc block. nullptr when the system cannot
// give them.
inline void* allocateZeroed(std::size_t n, std::size_t size, bool huge, std::size_t& mapped) {
  mapped = 0;
  if (n > SIZE_MAX / size) return nullptr;
  const std::size_t bytes = n * size;
  if (MAP_PAGES && bytes >= MAP_FROM_BYTES) return mapPages(bytes, huge, mapped);
  return std::calloc(n == 0 ? 1 : n, size);
}

}  // namespace zeroed_detail

// Gives back what makeZeroed took: a mapping of `mappedBytes`, or a calloc
// block when that is 0.
struct FreeZeroed {
  std::size_t mappedBytes = 0;
  void operator()(void* p) const {
    if (mappedBytes != 0) ::munmap(p, mappedBytes);
    else std::free(p);
  }
};
template <class T>
using ZeroedPtr = std::unique_ptr<T[], FreeZeroed>;

// n records of T, every byte zero, untouched; std::bad_alloc when the
// system cannot give them. Huge pages only for an array that is written all
// over (a search table): a board or a cache that uses a few of its pages
// would get 2 MB for each.
enum class PageSize { Small, Huge };
template <class T>
ZeroedPtr<T> makeZeroed(std::size_t n, PageSize pages = PageSize::Small) {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");
  std::size_t mapped = 0;
  void* p = zeroed_detail::allocateZeroed(n, sizeof(T), pages == PageSize::Huge, mapped);
  if (p == nullptr) throw std::bad_alloc();
  return ZeroedPtr<T>(static_cast<T*>(p), FreeZeroed{mapped});
}

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t n) : count(n) {
    if (n != 0) data = makeZeroed<T>(n, PageSize::Huge);
  }

  T& operator[](std::size_t i) { return data.get()[i]; }
  const T& operator[](std::size_t i) const { return data.get()[i]; }
  T* begin() { return data.get(); }
  T* end() { return data.get() + count; }
  [[nodiscard]] std::size_t size() const { return count; }
  [[nodiscard]] std::size_t bytes() const { return count * sizeof(T); }

  // Writes a zero byte on every page of share `part` of `parts` (whole
  // pages, the last share up to the end): the pages get their memory now,
  // and every byte stays zero. Only while nothing else uses the array and
  // before anything is stored in it.
  void touch(int part, int parts) {
    const std::size_t total = bytes();
    if (total == 0 || parts < 1 || part < 0 || part >= parts) return;
    const std::size_t pages = (total + zeroed_detail::PAGE - 1) / zeroed_detail::PAGE;
    const std::size_t first = pages * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
    const std::size_t last = pages * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
    volatile unsigned char* p = reinterpret_cast<unsigned char*>(data.get());
    for (std::size_t page = first; page < last; ++page) p[page * zeroed_detail::PAGE] = 0;
  }

 private:
  ZeroedPtr<T> data;
  std::size_t count = 0;
};

// Runs work(part, parts) for every part 0 .. parts - 1, one thread each (the
// caller's included) and waits for all. A thread the system will not start
// leaves its part to the caller.
template <class Work>
void touchInParallel(int parts, Work&& work) {
  if (parts < 1) parts = 1;
  std::vector<std::thread> threads;
  std::vector<int> left;
  try {
    threads.reserve(static_cast<std::size_t>(parts - 1));
    left.reserve(static_cast<std::size_t>(parts - 1));
  } catch (const std::bad_alloc&) {
    for (int part = 0; part < parts; ++part) work(part, parts);
    return;
  }
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back([&work, part, parts] { work(part, parts); });
    } catch (const std::system_error&) {
      left.push_back(part);
    }
  }
  work(0, parts);
  for (int part : left) work(part, parts);
  for (auto& t : threads) t.join();
}

}  // namespace orv
