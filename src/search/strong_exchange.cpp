#include "search/strong_exchange.h"

#include <algorithm>
#include <array>

#include "board/directions.h"

namespace orv {

namespace {

bool isWhite(char c) { return c > 'a'; }
bool isBlack(char c) { return c > '.' && c < 'a'; }

// The least valuable piece of one side that attacks `target` on the grid
// with the squares in `gone` emptied; its cell, or -1.
int leastAttacker(const char (&grid)[12][12], const std::array<bool, 144>& gone, int target, bool white) {
  const char* cells = &grid[0][0];
  auto own = [&](int cell) {
    const char c = cells[cell];
    return !gone[static_cast<std::size_t>(cell)] && (white ? isWhite(c) : isBlack(c));
  };
  auto lower = [](char c) { return static_cast<char>(c | 0x20); };
  // Pawns first: a white pawn takes upwards (towards higher rows).
  const int pawnRow = white ? -12 : 12;
  for (int dc : {-1, 1}) {
    const int cell = target + pawnRow + dc;
    if (own(cell) && lower(cells[cell]) == 'p') return cell;
  }
  for (const auto& j : directions::KNIGHT_JUMPS) {
    const int cell = target + j[0] * 12 + j[1];
    if (own(cell) && lower(cells[cell]) == 'n') return cell;
  }
  // Sliders along the eight rays, the nearest piece on each (emptied
  // squares are looked through). Bishops before rooks before queens.
  int best = -1, bestValue = 0;
  for (int d = 0; d < 8; ++d) {
    const bool diagonal = d >= 4;
    const int step = directions::QUEEN_RAYS[d][0] * 12 + directions::QUEEN_RAYS[d][1];
    int cell = target + step;
    while (cells[cell] == '.' || (cells[cell] != '+' && gone[static_cast<std::size_t>(cell)])) cell += step;
    if (!own(cell)) continue;
    const char p = lower(cells[cell]);
    const bool moves = p == 'q' || (diagonal ? p == 'b' : p == 'r');
    if (!moves) continue;
    const int v = exchangeValue(p);
    if (best < 0 || v < bestValue) {
      best = cell;
      bestValue = v;
    }
  }
  if (best >= 0) return best;
  for (const auto& s : directions::KING_STEPS) {
    const int cell = target + s[0] * 12 + s[1];
    if (own(cell) && lower(cells[cell]) == 'k') return cell;
  }
  return -1;
}

}  // namespace

int staticExchange(const Chessboard& b, const Move& m) {
  std::array<bool, 144> gone{};
  const int target = m.to144;
  std::array<int, 40> gain{};
  gain[0] = m.capture == '.' ? 0 : exchangeValue(m.capture);
  char onSquare = m.piece;
  if (m.promote && m.promotion != '.' && m.promotion != ' ') {
    gain[0] += exchangeValue(m.promotion) - exchangeValue(m.piece);
    onSquare = m.promotion;
  }
  gone[m.from144] = true;
  // En passant: the taken pawn stands beside the destination, on the mover's row.
  if (m.enpassant) gone[static_cast<std::size_t>(m.orow * 12 + m.dcol)] = true;
  bool white = !isWhite(m.piece);  // the side to recapture
  int d = 0;
  while (d + 1 < static_cast<int>(gain.size())) {
    const int from = leastAttacker(b.board, gone, target, white);
    if (from < 0) break;
    // gain[d]: what the side making capture d is up if the exchange ends with it.
    ++d;
    gain[d] = exchangeValue(onSquare) - gain[d - 1];
    onSquare = (&b.board[0][0])[from];
    gone[static_cast<std::size_t>(from)] = true;
    white = !white;
  }
  // Back to the first capture: each side recaptures only when that leaves it better off.
  for (; d > 0; --d) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
  return gain[0];
}

}  // namespace orv
