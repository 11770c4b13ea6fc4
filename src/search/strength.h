#pragma once
// Playing strength below the full engine: the one table that says what each
// level may search and how carelessly it chooses.
//
// A weakened level plays worse moves, not only quicker ones: its search is
// cut at a depth and a node count, it searches several root lines (MultiPV)
// even when only one is shown, and it plays the line whose score is best
// after each line's score has a random error added, drawn anew for every
// move from a generator seeded with the clock. The lower the level, the
// shallower the search, the more lines it chooses from and the larger the
// error, so a low level walks into tactics it cannot see and sometimes
// prefers a clearly worse move to the best one. A line whose score is a
// mate keeps it whatever the error: a level never plays into a mate it has
// seen, and plays a mate it has seen.
#include <array>
#include <cstdint>
#include <random>
#include <span>

namespace orv {

struct StrengthLevel {
  int32_t depth;   // deepest iteration searched
  int64_t nodes;   // nodes per move (every thread's), at most
  int32_t lines;   // root lines searched to choose from
  float error;     // largest score error in pawns added to a line's score
  int32_t elo;     // the rating the level is meant to play at (UCI_Elo)
};

// Levels 0 .. FULL_STRENGTH - 1 are weakened; FULL_STRENGTH is the engine
// itself, with no cap, no extra lines and no error.
inline constexpr int FULL_STRENGTH = 20;

// The ratings are the scale UCI_Elo speaks: FULL_STRENGTH_ELO for the full
// engine and, below it, the level ladder. Levels 10, 15 and the full engine
// are placed by short matches against Fairy-Max taken as 1900 (tools/
// calibrate.sh; the README has the scores), the levels between them evenly;
// below level 10, where Fairy-Max wins every game, the ladder goes on at 76
// points a level down to 800, an extrapolation that a longer calibration
// against weaker opponents should replace.
inline constexpr int32_t FULL_STRENGTH_ELO = 2000;

// clang-format off
inline constexpr std::array<StrengthLevel, FULL_STRENGTH> STRENGTH_LEVELS = {{
    // depth    nodes lines error   elo
    {2,    20000, 8, 4.00f,  800},   // 0
    {2,    20000, 8, 3.40f,  876},
    {2,    25000, 7, 2.90f,  952},
    {2,    30000, 7, 2.50f, 1028},
    {3,    30000, 6, 2.10f, 1104},
    {3,    40000, 6, 1.80f, 1180},   // 5
    {3,    50000, 6, 1.50f, 1256},
    {4,    60000, 5, 1.25f, 1332},
    {4,    80000, 5, 1.05f, 1408},
    {4,   100000, 5, 0.90f, 1484},
    {5,   120000, 4, 0.75f, 1560},   // 10
    {5,   150000, 4, 0.62f, 1604},
    {5,   200000, 4, 0.50f, 1648},
    {6,   250000, 4, 0.40f, 1692},
    {6,   300000, 3, 0.32f, 1736},
    {6,   400000, 3, 0.25f, 1780},   // 15
    {7,   500000, 3, 0.19f, 1824},
    {7,   700000, 3, 0.14f, 1868},
    {8,  1000000, 2, 0.10f, 1912},
    {8,  1500000, 2, 0.06f, 1956},   // 19
}};
// clang-format on

// The UCI_Elo option's range.
inline constexpr int32_t MIN_ELO = STRENGTH_LEVELS[0].elo;
inline constexpr int32_t MAX_ELO = FULL_STRENGTH_ELO;

// The strongest level whose rating is at most `elo` (level 0 below the
// ladder, FULL_STRENGTH from FULL_STRENGTH_ELO on).
[[nodiscard]] int levelForElo(int64_t elo);

// The line a weakened level plays: each score (best line first, side to
// move's view, +-the largest float for a mate) gets an error drawn
// uniformly from [0, error) pawns, and the highest total wins; a tie keeps
// the earlier, better line. Returns its index (0 when `scores` is empty).
[[nodiscard]] int chooseLine(std::span<const float> scores, float error, std::mt19937& generator);

}  // namespace orv
