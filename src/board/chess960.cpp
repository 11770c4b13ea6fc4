#include "board/chess960.h"

#include <cctype>

namespace orv {

namespace {
// The ten ways to put two knights on five free squares, in numbering order.
constexpr int KNIGHT_PLACES[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                      {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

// Puts `piece` on the `index`-th still empty file of `rank`.
void putOnFree(std::string& rank, int index, char piece) {
  for (char& square : rank) {
    if (square != '.') continue;
    if (index-- == 0) {
      square = piece;
      return;
    }
  }
}
}  // namespace

std::string chess960BackRank(int number) {
  if (number < 0 || number >= CHESS960_POSITIONS) return "";
  std::string rank(8, '.');
  int n = number;
  rank[static_cast<std::size_t>(2 * (n % 4) + 1)] = 'B';  // the light-squared bishop: b, d, f or h
  n /= 4;
  rank[static_cast<std::size_t>(2 * (n % 4))] = 'B';  // the dark-squared one: a, c, e or g
  n /= 4;
  putOnFree(rank, n % 6, 'Q');
  n /= 6;
  // Place the second knight first: the first one's square would shift its index.
  putOnFree(rank, KNIGHT_PLACES[n][1], 'N');
  putOnFree(rank, KNIGHT_PLACES[n][0], 'N');
  putOnFree(rank, 0, 'R');
  putOnFree(rank, 0, 'K');
  putOnFree(rank, 0, 'R');
  return rank;
}

std::string chess960StartFen(int number) {
  const std::string white = chess960BackRank(number);
  if (white.empty()) return "";
  std::string black = white;
  for (char& c : black) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq - 0 1";
}

std::optional<int> chess960Number(const std::string& backRank) {
  for (int n = 0; n < CHESS960_POSITIONS; ++n)
    if (chess960BackRank(n) == backRank) return n;
  return std::nullopt;
}

}  // namespace orv
