#pragma once
// A stopwatch in whole milliseconds. Construction starts it.
#include <chrono>
#include <cstdint>

namespace orv {

class Timer {
 public:
  Timer() { reset(); }
  void reset() { t = now(); }
  [[nodiscard]] int64_t elapsed() const { return now() - t; }

  int64_t t = 0;  // clock reading at the last reset

 private:
  static int64_t now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace orv
