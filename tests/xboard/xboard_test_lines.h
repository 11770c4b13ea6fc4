#pragma once
// Small helpers the xboard process tests share: the settings of an engine
// that plays no book move, the engine's move line, and a stopwatch reading.
#include <chrono>
#include <cstdint>
#include <string>

namespace orv::test {

inline const std::string QUIET = "useBook=false\n";

inline bool isMove(const std::string& l) { return l.rfind("move ", 0) == 0; }

inline int64_t msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace orv::test
