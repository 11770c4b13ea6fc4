#pragma once
// The "go" command: its parameters, and how a UCI clock becomes the
// engine's own clock (the same budget as in an xboard game).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/time_manager.h"

namespace orv {

struct GoParams {
  // The largest number kept: 2^31 - 1 ms is almost 25 days, far beyond any
  // clock, depth or mate a GUI means. Only the node count may go higher.
  static constexpr int64_t MAX_VALUE = 2147483647;
  // searchmoves words kept: a position has at most 218 legal moves.
  static constexpr std::size_t MAX_SEARCHMOVES = 256;

  // -1: not given.
  int64_t wtime = -1, btime = -1, winc = -1, binc = -1;
  int64_t movestogo = -1, movetime = -1, depth = -1, nodes = -1, mate = -1;
  bool infinite = false;
  bool ponder = false;
  std::vector<std::string> searchmoves;  // as written; checked against the position later

  [[nodiscard]] bool hasClock(bool whiteToMove) const { return (whiteToMove ? wtime : btime) >= 0; }
};

// Reads the text after "go". Unknown words and numbers that do not parse
// are skipped. Every number is clamped before anything is worked out from
// it: below 0 it counts as 0 (a flagged clock reads as empty), above
// MAX_VALUE (also beyond 64 bits) as MAX_VALUE, a node count above the
// 64-bit range as the largest 64-bit count.
[[nodiscard]] GoParams parseGo(std::string_view text);

// Maps the GUI's clocks onto the engine's clock budget. Without movestogo
// the game is one period (moves 0), as for an xboard "level 0". With
// movestogo the engine is handed a control that it is at the start of,
// `movestogo` moves from its end: with `movenr` plies played, a control of
// movestogo + movenr / 2 moves whose base is the time left makes the
// budget's moves-left count come out as movestogo + 1 and its share of the
// clock as time left / (movestogo + 1).
[[nodiscard]] ClockState clockFor(const GoParams& go, bool whiteToMove, int32_t movenr);

}  // namespace orv
