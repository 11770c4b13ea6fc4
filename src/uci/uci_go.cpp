#include "uci/uci_go.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orv {

namespace {

bool readNumber(const std::string& word, int64_t& value) {
  int64_t v = 0;
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, v);
  if (ec != std::errc() || ptr != end) return false;
  value = v < 0 ? 0 : v;
  return true;
}

int32_t toInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

GoParams parseGo(const std::vector<std::string>& words) {
  GoParams go;
  struct Numeric {
    const char* name;
    int64_t GoParams::*field;
  };
  static constexpr Numeric numerics[] = {
      {"wtime", &GoParams::wtime},         {"btime", &GoParams::btime},   {"winc", &GoParams::winc},
      {"binc", &GoParams::binc},           {"movestogo", &GoParams::movestogo},
      {"movetime", &GoParams::movetime},   {"depth", &GoParams::depth},   {"nodes", &GoParams::nodes},
      {"mate", &GoParams::mate},
  };
  bool inSearchmoves = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "infinite") { go.infinite = true; inSearchmoves = false; continue; }
    if (w == "ponder") { go.ponder = true; inSearchmoves = false; continue; }
    if (w == "searchmoves") { inSearchmoves = true; continue; }
    bool matched = false;
    for (const Numeric& n : numerics) {
      if (w != n.name) continue;
      matched = true;
      inSearchmoves = false;
      int64_t v = 0;
      if (i + 1 < words.size() && readNumber(words[i + 1], v)) {
        go.*n.field = v;
        ++i;
      }
    }
    if (!matched && inSearchmoves) go.searchmoves.push_back(w);
  }
  return go;
}

ClockInputs clockInputs(const GoParams& go, bool whiteToMove, int32_t movenr) {
  ClockInputs c;
  const int64_t mine = whiteToMove ? go.wtime : go.btime;
  const int64_t theirs = whiteToMove ? go.btime : go.wtime;
  const int64_t inc = whiteToMove ? go.winc : go.binc;
  c.orvsTime = toInt32(mine);
  // An opponent clock the GUI did not send reads as equal to ours.
  c.oppTime = theirs >= 0 ? toInt32(theirs) : c.orvsTime;
  c.inc = inc > 0 ? toInt32(inc) : 0;
  if (go.movestogo > 0) {
    const int64_t toGo = std::min<int64_t>(go.movestogo, 10000);
    c.moves = static_cast<int32_t>(toGo + std::max(movenr, 0) / 2);
    c.base = c.orvsTime;
  }
  return c;
}

}  // namespace orv
