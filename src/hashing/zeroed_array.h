#pragma once
// ZeroedArray: a fixed array of records whose all-zero bytes are a valid,
// empty record, taken from the system already zeroed (calloc). A large
// array comes as fresh pages that are touched only when first written, so
// building a big table costs neither time nor memory up front; a size the
// system cannot give throws std::bad_alloc before anything changes.
//
// makeZeroed: the same storage behind a bare owning pointer, for an array
// whose size is fixed and whose owner indexes it on every node (a board's
// per-position maps, the evaluation cache): one word, read as a plain
// array, and an owner that builds cheaply when most of it is never used.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace orv {

// Frees what makeZeroed took.
struct FreeZeroed {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using ZeroedPtr = std::unique_ptr<T[], FreeZeroed>;

// n records of T, every byte zero; std::bad_alloc when the system cannot
// give them.
template <class T>
ZeroedPtr<T> makeZeroed(std::size_t n) {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");
  void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return ZeroedPtr<T>(static_cast<T*>(p));
}

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>,
                "records are taken as zeroed bytes and never destroyed one by one");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t n) : count(n) {
    if (n == 0) return;
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    data.reset(static_cast<T*>(p));
  }

  T& operator[](std::size_t i) { return data.get()[i]; }
  const T& operator[](std::size_t i) const { return data.get()[i]; }
  T* begin() { return data.get(); }
  T* end() { return data.get() + count; }
  [[nodiscard]] std::size_t size() const { return count; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data;
  std::size_t count = 0;
};

}  // namespace orv
