#pragma once
// KillerMoves: the last three quiet moves that caused a cutoff at each ply
// index. A move found twice among them is the ply's killer. Moves compare by
// identity (the shared table instances); two empty slots are equal too.
#include <array>
#include <cstdint>

#include "board/move.h"

namespace orv {

class KillerMoves {
 public:
  static constexpr int PLIES = 20;

  KillerMoves() { nextpos.fill(0); }

  void add(Move* m, int ply) {
    if (ply >= PLIES) return;
    killers[ply][nextpos[ply]] = m;
    nextpos[ply] = nextpos[ply] == 2 ? 0 : nextpos[ply] + 1;
  }
  // Two of the three slots hold the same reference (empty slots included).
  [[nodiscard]] bool hasKiller(int ply) const {
    const auto& k = killers[ply];
    return k[1] == k[0] || k[2] == k[1] || k[2] == k[0];
  }
  [[nodiscard]] Move* get(int ply) const {
    const auto& k = killers[ply];
    if (k[1] == k[0]) return k[0];
    if (k[2] == k[1]) return k[1];
    if (k[2] == k[0]) return k[0];
    return nullptr;
  }

  std::array<std::array<Move*, 3>, PLIES> killers{};
  std::array<int32_t, PLIES> nextpos{};
};

}  // namespace orv
