#pragma once
// Playing strength below the full engine: the one table that says which
// search each level plays, what it may search and how carelessly it
// chooses.
//
// The ladder climbs through both searches. A classic level plays worse
// moves, not only quicker ones: its search is cut at a depth and a node
// count, it searches several root lines (MultiPV) even when only one is
// shown, and it plays the line whose score is best after each line's score
// has a random error added, drawn anew for every move from a generator
// seeded with the clock. The lower the level, the shallower the search, the
// more lines it chooses from and the larger the error, so a low level walks
// into tactics it cannot see and sometimes prefers a clearly worse move to
// the best one. A line whose score is a mate keeps it whatever the error: a
// level never plays into a mate it has seen, and plays a mate it has seen.
// A strong level is the strong search itself cut at a node count per move
// (every thread's): it plays its best line, only seen less far.
#include <array>
#include <cstdint>
#include <random>
#include <span>

#include "search/settings.h"

namespace orv {

struct StrengthLevel {
  SearchKind search;  // the search the level plays
  int32_t depth;      // deepest iteration searched (0: the search's own limit)
  int64_t nodes;      // nodes per move (every thread's), at most
  int32_t lines;      // root lines searched to choose from (1: the best line is played)
  float error;        // largest score error in pawns added to a line's score
  int32_t elo;        // the rating the level plays at (UCI_Elo)
};

// Levels 0 .. FULL_STRENGTH - 1 are weakened; FULL_STRENGTH is the engine
// itself, with no cap, no extra lines and no error.
inline constexpr int FULL_STRENGTH = 20;

// The ratings are the scale UCI_Elo speaks, a rating list's blitz scale:
// levels 0, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16 and the full engine were
// placed by 20 to 30 games each at 10 s + 0.1 s against engines of known
// rating (Fairy-Max 1860, Phalanx 2610, Stockfish at its own UCI_Elo 1350;
// tools/calibrate.sh), the levels between them evenly (the strong ones in
// the logarithm of their nodes; 17 to 19, where the clock ends most
// searches before the cap, close under the full engine). Levels 13 and up
// were measured with the strong search's own evaluation, 8 to 12 before it.
// docs/levels.md has each measurement with its 95 % interval.
inline constexpr int32_t FULL_STRENGTH_ELO = 2801;

// clang-format off
inline constexpr std::array<StrengthLevel, FULL_STRENGTH> STRENGTH_LEVELS = {{
    // search              depth  nodes lines error   elo
    {SearchKind::Classic, 2,    20000, 8, 4.00f, 1049},   // 0
    {SearchKind::Classic, 2,    25000, 7, 2.90f, 1200},
    {SearchKind::Classic, 3,    30000, 6, 2.10f, 1350},
    {SearchKind::Classic, 4,    60000, 5, 1.25f, 1454},
    {SearchKind::Classic, 5,   120000, 4, 0.75f, 1557},
    {SearchKind::Classic, 6,   250000, 4, 0.40f, 1591},   // 5
    {SearchKind::Classic, 7,   500000, 3, 0.19f, 1802},
    {SearchKind::Classic, 8,  1500000, 2, 0.06f, 1848},
    {SearchKind::Strong,  0,     8000, 1, 0.00f, 1918},
    {SearchKind::Strong,  0,    12000, 1, 0.00f, 1968},
    {SearchKind::Strong,  0,    16000, 1, 0.00f, 2075},   // 10
    {SearchKind::Strong,  0,    24000, 1, 0.00f, 2095},
    {SearchKind::Strong,  0,    40000, 1, 0.00f, 2120},
    {SearchKind::Strong,  0,    56000, 1, 0.00f, 2515},
    {SearchKind::Strong,  0,    80000, 1, 0.00f, 2607},
    {SearchKind::Strong,  0,   112000, 1, 0.00f, 2694},   // 15
    {SearchKind::Strong,  0,   160000, 1, 0.00f, 2786},
    {SearchKind::Strong,  0,   224000, 1, 0.00f, 2789},
    {SearchKind::Strong,  0,   320000, 1, 0.00f, 2792},
    {SearchKind::Strong,  0,   512000, 1, 0.00f, 2796},   // 19
}};
// clang-format on

// The first level that plays the strong search; the levels below it play
// the classic one.
inline constexpr int FIRST_STRONG_LEVEL = [] {
  int i = 0;
  while (i < FULL_STRENGTH && STRENGTH_LEVELS[static_cast<std::size_t>(i)].search == SearchKind::Classic) ++i;
  return i;
}();

// The UCI_Elo option's range.
inline constexpr int32_t MIN_ELO = STRENGTH_LEVELS[0].elo;
inline constexpr int32_t MAX_ELO = FULL_STRENGTH_ELO;

// The strongest level whose rating is at most `elo` (level 0 below the
// ladder, FULL_STRENGTH from FULL_STRENGTH_ELO on).
[[nodiscard]] int levelForElo(int64_t elo);

// The level `level` (0 .. FULL_STRENGTH), or none at full strength.
[[nodiscard]] const StrengthLevel* weakenedLevel(int32_t level);

// The line a weakened level plays: each score (best line first, side to
// move's view, +-the largest float for a mate) gets an error drawn
// uniformly from [0, error) pawns, and the highest total wins; a tie keeps
// the earlier, better line. Returns its index (0 when `scores` is empty).
[[nodiscard]] int chooseLine(std::span<const float> scores, float error, std::mt19937& generator);

}  // namespace orv
