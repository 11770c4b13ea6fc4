#pragma once
// ZeroedArray: a fixed array of records whose all-zero bytes are a valid,
// empty record, taken from the system already zeroed. A large array is
// mapped as fresh pages of its own, which the system zero-fills only when
// each is first touched, so building a big table costs neither time nor
// memory up front, however often arrays were made and freed before; a size
// the system cannot give throws std::bad_alloc before anything changes.
// (calloc gives the same only while the allocator happens to map the
// array: after a large block is freed it serves arrays of that size from
// its heap, reusing and clearing memory.)
//
// makeZeroed: the same storage behind a bare owning pointer, for an array
// whose size is fixed and whose owner indexes it on every node (a board's
// per-position maps, the evaluation cache): read as a plain array, and an
// owner that builds cheaply when most of it is never used.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace orv {

namespace zeroed_detail {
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
// system cannot give them.
template <class T>
ZeroedPtr<T> makeZeroed(std::size_t n) {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  const std::size_t bytes = n * sizeof(T);
  if (zeroed_detail::MAP_PAGES && bytes >= zeroed_detail::MAP_FROM_BYTES) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return ZeroedPtr<T>(static_cast<T*>(p), FreeZeroed{bytes});
  }
  void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return ZeroedPtr<T>(static_cast<T*>(p), FreeZeroed{});
}

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t n) : count(n) {
    if (n != 0) data = makeZeroed<T>(n);
  }

  T& operator[](std::size_t i) { return data.get()[i]; }
  const T& operator[](std::size_t i) const { return data.get()[i]; }
  T* begin() { return data.get(); }
  T* end() { return data.get() + count; }
  [[nodiscard]] std::size_t size() const { return count; }

 private:
  ZeroedPtr<T> data;
  std::size_t count = 0;
};

}  // namespace orv
