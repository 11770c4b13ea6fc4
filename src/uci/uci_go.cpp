#include "uci/uci_go.h"

#include <algorithm>
#include <limits>

#include "util/numbers.h"
#include "util/words.h"

namespace orv {

namespace {

// A whole decimal number, clamped to 0 .. max. Digits beyond the 64-bit
// range still make a number: the nearest end of the range.
bool readNumber(std::string_view word, int64_t max, int64_t& value) {
  int64_t v = 0;
  if (readInteger(word, v, Overflow::Clamp) != NumberRead::Ok) return false;
  value = std::clamp<int64_t>(v, 0, max);
  return true;
}

int32_t toInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

GoParams parseGo(std::string_view text) {
  GoParams go;
  struct Numeric {
    const char* name;
    int64_t GoParams::*field;
    int64_t max;
  };
  constexpr int64_t most = GoParams::MAX_VALUE;
  static constexpr Numeric numerics[] = {
      {"wtime", &GoParams::wtime, most},         {"btime", &GoParams::btime, most},
      {"winc", &GoParams::winc, most},           {"binc", &GoParams::binc, most},
      {"movestogo", &GoParams::movestogo, most}, {"movetime", &GoParams::movetime, most},
      {"depth", &GoParams::depth, most},         {"nodes", &GoParams::nodes, std::numeric_limits<int64_t>::max()},
      {"mate", &GoParams::mate, most},
  };
  Words words(text);
  bool inSearchmoves = false;
  std::string_view w = words.next();
  while (!w.empty()) {
    std::string_view following = words.next();
    if (w == "infinite") {
      go.infinite = true;
      inSearchmoves = false;
    } else if (w == "ponder") {
      go.ponder = true;
      inSearchmoves = false;
    } else if (w == "searchmoves") {
      inSearchmoves = true;
    } else {
      bool matched = false;
      for (const Numeric& n : numerics) {
        if (w != n.name) continue;
        matched = true;
        inSearchmoves = false;
        int64_t v = 0;
        if (readNumber(following, n.max, v)) {
          go.*n.field = v;
          following = words.next();
        }
      }
      if (!matched && inSearchmoves && go.searchmoves.size() < GoParams::MAX_SEARCHMOVES)
        go.searchmoves.emplace_back(w);
    }
    w = following;
  }
  return go;
}

ClockState clockFor(const GoParams& go, bool whiteToMove, int32_t movenr) {
  ClockState c;
  const int64_t mine = whiteToMove ? go.wtime : go.btime;
  const int64_t theirs = whiteToMove ? go.btime : go.wtime;
  const int64_t inc = whiteToMove ? go.winc : go.binc;
  c.orvsTime = toInt32(mine);
  // An opponent clock the GUI did not send reads as equal to ours.
  c.oppTime = theirs >= 0 ? toInt32(theirs) : c.orvsTime;
  c.time_inc = inc > 0 ? toInt32(inc) : 0;
  if (go.movestogo > 0) {
    const int64_t toGo = std::min<int64_t>(go.movestogo, 10000);
    c.time_moves = static_cast<int32_t>(toGo + std::max(movenr, 0) / 2);
    c.time_base = c.orvsTime;
  }
  return c;
}

}  // namespace orv
