#pragma once
// What a piece is worth, by its board letter (either colour), in the two
// scales Orv counts material in: whole pawns (the board's material sums,
// the evaluation, the classic search's capture values, the tuner's capture
// order) and centipawns (the strong search's exchanges). One table per
// scale; every other reader of piece values reads these.
#include <array>
#include <cstdint>

namespace orv {

// Pawns: pawn 1, knight 3, bishop 3, rook 5, queen 9; the king and every
// other character (empty square, frame) 0.
inline constexpr std::array<int8_t, 256> PIECE_VALUES = [] {
  std::array<int8_t, 256> v{};
  v['p'] = v['P'] = 1;
  v['n'] = v['N'] = 3;
  v['b'] = v['B'] = 3;
  v['r'] = v['R'] = 5;
  v['q'] = v['Q'] = 9;
  return v;
}();

[[nodiscard]] constexpr int pieceValue(char c) { return PIECE_VALUES[static_cast<unsigned char>(c)]; }

// Centipawns: 100 for each pawn of PIECE_VALUES; the king's far above any
// material, so that a king that recaptures onto a defended square loses the
// exchange.
inline constexpr int KING_EXCHANGE_VALUE = 10000;

inline constexpr std::array<int16_t, 256> EXCHANGE_VALUES = [] {
  std::array<int16_t, 256> v{};
  for (std::size_t c = 0; c < v.size(); ++c) v[c] = static_cast<int16_t>(100 * PIECE_VALUES[c]);
  v['k'] = v['K'] = KING_EXCHANGE_VALUE;
  return v;
}();

[[nodiscard]] constexpr int exchangeValue(char c) { return EXCHANGE_VALUES[static_cast<unsigned char>(c)]; }

}  // namespace orv
