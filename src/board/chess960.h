#pragma once
// The 960 start positions of Chess960 by their standard numbers (0 to 959;
// 518 is standard chess's own start).
#include <optional>
#include <string>

namespace orv {

inline constexpr int CHESS960_POSITIONS = 960;
inline constexpr int CHESS960_STANDARD_START = 518;

// White's back rank of start `number`, files a to h in upper case
// ("RNBQKBNR" for 518); empty outside 0..959.
[[nodiscard]] std::string chess960BackRank(int number);
// The start position `number` as FEN, castling rights written "KQkq" (in
// a start position each side has one rook on each side of its king, so the
// letters name them unambiguously); empty outside 0..959.
[[nodiscard]] std::string chess960StartFen(int number);
// The number of a back rank such as "RNBQKBNR", if it is one of the 960.
[[nodiscard]] std::optional<int> chess960Number(const std::string& backRank);

}  // namespace orv
