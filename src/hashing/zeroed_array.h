#pragma once
// ZeroedArray: a fixed array of records whose all-zero bytes are a valid,
// empty record, taken from the system already zeroed. A size the system
// cannot give throws std::bad_alloc before anything changes.
//
// An array of at least a huge page (2 MB) is mapped on its own, its start
// aligned to a huge page, and the system is asked to back it with huge
// pages where it offers them (MADV_HUGEPAGE; when it does not, the array
// keeps small pages and nothing else changes). A smaller array comes from
// calloc.
//
// Fresh pages are given their memory only when first written. touch()
// writes a zero byte on every page of a share of the array, so that a
// table is made ready before a search instead of by it; the contents stay
// all zero. touchInParallel splits that over several threads.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace orv {

namespace zeroed_detail {

inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
inline constexpr std::size_t PAGE = 4096;

// A private anonymous mapping of `bytes` (rounded up to whole pages) that
// starts on a huge-page boundary, or nullptr. `mapped` gets its length.
inline void* mapAligned(std::size_t bytes, std::size_t& mapped) {
  mapped = (bytes + PAGE - 1) / PAGE * PAGE;
  if (mapped < bytes || mapped > std::numeric_limits<std::size_t>::max() - HUGE_PAGE) return nullptr;
  const std::size_t span = mapped + HUGE_PAGE;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  // Give back the slack before and after the aligned part.
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + mapped;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(p, mapped, MADV_HUGEPAGE);  // a refusal leaves small pages
#endif
  return p;
}

}  // namespace zeroed_detail

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t n) : count(n) {
    if (n == 0) return;
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    void* p = nullptr;
    if (bytes >= zeroed_detail::HUGE_PAGE) {
      p = zeroed_detail::mapAligned(bytes, mapped);
    } else {
      p = std::calloc(n, sizeof(T));
    }
    if (p == nullptr) throw std::bad_alloc();
    data = static_cast<T*>(p);
  }
  ~ZeroedArray() { release(); }
  ZeroedArray(const ZeroedArray&) = delete;
  ZeroedArray& operator=(const ZeroedArray&) = delete;
  ZeroedArray(ZeroedArray&& o) noexcept : data(o.data), count(o.count), mapped(o.mapped) {
    o.data = nullptr;
    o.count = 0;
    o.mapped = 0;
  }
  ZeroedArray& operator=(ZeroedArray&& o) noexcept {
    if (this != &o) {
      release();
      data = o.data;
      count = o.count;
      mapped = o.mapped;
      o.data = nullptr;
      o.count = 0;
      o.mapped = 0;
    }
    return *this;
  }

  T& operator[](std::size_t i) { return data[i]; }
  const T& operator[](std::size_t i) const { return data[i]; }
  T* begin() { return data; }
  T* end() { return data + count; }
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
    volatile unsigned char* p = reinterpret_cast<unsigned char*>(data);
    for (std::size_t page = first; page < last; ++page) p[page * zeroed_detail::PAGE] = 0;
  }

 private:
  void release() {
    if (data == nullptr) return;
    if (mapped > 0) munmap(data, mapped);
    else std::free(data);
    data = nullptr;
  }

  T* data = nullptr;
  std::size_t count = 0;
  std::size_t mapped = 0;  // length of the array's own mapping; 0: from calloc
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
