#include "search/strength.h"

#include <limits>

namespace orv {

int levelForElo(int64_t elo) {
  if (elo >= FULL_STRENGTH_ELO) return FULL_STRENGTH;
  int level = 0;
  for (int i = 0; i < FULL_STRENGTH; ++i)
    if (STRENGTH_LEVELS[static_cast<std::size_t>(i)].elo <= elo) level = i;
  return level;
}

const StrengthLevel* weakenedLevel(int32_t level) {
  return level >= 0 && level < FULL_STRENGTH ? &STRENGTH_LEVELS[static_cast<std::size_t>(level)] : nullptr;
}

int chooseLine(std::span<const float> scores, float error, std::mt19937& generator) {
  constexpr float MATE = std::numeric_limits<float>::max();
  std::uniform_real_distribution<float> draw(0.0f, error > 0.0f ? error : 0.0f);
  int chosen = 0;
  float best = 0.0f;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const float s = scores[i];
    // A mate stays a mate: the error never lifts a line over a seen mate,
    // nor lifts a mated line over anything.
    const bool mate = s == MATE || s == -MATE;
    const float noisy = mate ? s : s + (error > 0.0f ? draw(generator) : 0.0f);
    if (i == 0 || noisy > best) {
      best = noisy;
      chosen = static_cast<int>(i);
    }
  }
  return chosen;
}

}  // namespace orv
