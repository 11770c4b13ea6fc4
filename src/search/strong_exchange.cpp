#include "search/strong_exchange.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "board/directions.h"

namespace orv {

namespace {

// The QUEEN_RAYS entry of the opposite direction.
constexpr int OPPOSITE_RAY[8] = {1, 0, 3, 2, 7, 6, 5, 4};

bool isWhite(char c) { return c > 'a'; }
bool isBlack(char c) { return c > '.' && c < 'a'; }

// The pieces that can take part in the exchange on one square. Every
// attacker but a knight is the nearest piece on one of the eight rays from
// the square (a pawn or the king at distance one), so each ray keeps its
// nearest piece not yet used; using it looks further along the ray, which
// brings in a piece behind it (an x-ray). The knights are kept apart.
class Exchange {
 public:
  // `skip1`, `skip2`: the cells the move itself empties (the origin and, en
  // passant, the taken pawn's square; -1 for none). The board's slider-ray
  // map says along which rays a slider reaches the square; along any other
  // the nearest piece attacks only as a pawn or king next to it, and a
  // nearer piece that does not attack is never taken away, so the ray is
  // closed for good unless it runs through a square the move empties.
  Exchange(const Chessboard& b, int target, int skip1, int skip2)
      : cells(&b.board[0][0]), target(target), skip1(skip1), skip2(skip2) {
    const unsigned arriving = (&b.sliderRays[b.movenr][0][0])[target];
    const int open1 = rayTowards(skip1), open2 = rayTowards(skip2);
    for (int d = 0; d < 8; ++d) {
      const int step = directions::RAY_STEP[d];
      if (((arriving >> OPPOSITE_RAY[d]) & 1) != 0 || d == open1 || d == open2) {
        fronts[d] = nextPiece(target, step);
      } else {
        const char next = static_cast<char>(cells[target + step] | 0x20);
        fronts[d] = next == 'p' || next == 'k' ? target + step : -1;
      }
    }
    for (const auto& j : directions::KNIGHT_JUMPS) {
      const int at = target + j[0] * 12 + j[1];
      if ((cells[at] | 0x20) == 'n' && at != skip1) knight[knights++] = static_cast<uint8_t>(at);
    }
  }

  // The least valuable piece of one side that attacks the square now, taken
  // away from the lists; its letter, or 0 when the side has none. Ties go as
  // the generators walk: pawns (file to the left first), knights in jump
  // order, sliders in ray order, the king last.
  char takeLeast(bool white) {
    auto own = [white](char c) { return white ? isWhite(c) : isBlack(c); };
    // A white pawn takes upwards: it stands on a ray going down.
    const int pawnRays[2] = {white ? 6 : 4, white ? 7 : 5};
    for (int d : pawnRays) {
      const int at = front(d);
      if (at == target + directions::RAY_STEP[d] && cells[at] == (white ? 'p' : 'P')) return take(d);
    }
    for (int k = 0; k < knights; ++k) {
      const char c = cells[knight[k]];
      if (!own(c)) continue;
      for (int j = k; j + 1 < knights; ++j) knight[j] = knight[j + 1];
      --knights;
      return c;
    }
    int best = -1, bestValue = 0;
    for (int d = 0; d < 8; ++d) {
      const int at = front(d);
      if (at < 0) continue;
      const char c = cells[at];
      if (!own(c)) continue;
      const char p = static_cast<char>(c | 0x20);
      if (!(p == 'q' || (d >= 4 ? p == 'b' : p == 'r'))) continue;
      const int v = exchangeValue(p);
      if (best < 0 || v < bestValue) {
        best = d;
        bestValue = v;
      }
    }
    if (best >= 0) return take(best);
    for (int d = 0; d < 8; ++d) {
      const int at = front(d);
      if (at == target + directions::RAY_STEP[d] && cells[at] == (white ? 'k' : 'K')) return take(d);
    }
    return 0;
  }

 private:
  // The first piece beyond `from` along `step`, or -1 at the frame.
  [[nodiscard]] int nextPiece(int from, int step) const {
    int at = from + step;
    while (cells[at] == '.' || at == skip1 || at == skip2) at += step;
    return cells[at] == '+' ? -1 : at;
  }
  [[nodiscard]] int front(int d) const { return fronts[d]; }
  // The ray from the square through `cell`, or -1 when it is on none.
  [[nodiscard]] int rayTowards(int cell) const {
    if (cell < 0) return -1;
    const int dr = cell / 12 - target / 12, dc = cell % 12 - target % 12;
    if (dr != 0 && dc != 0 && dr != dc && dr != -dc) return -1;
    const int sr = (dr > 0) - (dr < 0), sc = (dc > 0) - (dc < 0);
    for (int d = 0; d < 8; ++d)
      if (directions::QUEEN_RAYS[d][0] == sr && directions::QUEEN_RAYS[d][1] == sc) return d;
    return -1;
  }
  char take(int d) {
    const int at = fronts[d];
    fronts[d] = nextPiece(at, directions::RAY_STEP[d]);
    return cells[at];
  }

  const char* cells;
  int target, skip1, skip2;
  int fronts[8];
  uint8_t knight[8];
  int knights = 0;
};

}  // namespace

int staticExchange(const Chessboard& b, const Move& m) {
  const int target = m.to144;
  int first = m.capture == '.' ? 0 : exchangeValue(m.capture);
  char onSquare = m.piece;
  if (m.promote && m.promotion != '.' && m.promotion != ' ') {
    first += exchangeValue(m.promotion) - exchangeValue(m.piece);
    onSquare = m.promotion;
  }
  // The opponent's map: no attacker of the destination means no recapture,
  // unless the move opens a line onto it through the origin (an attacked
  // origin; never for a knight, whose origin is on no line with its
  // destination) or, en passant, through the taken pawn's square.
  const bool moverWhite = isWhite(m.piece);
  const int32_t* enemy = &(moverWhite ? b.bthreats : b.wthreats)[0][0];
  if (!m.enpassant && enemy[target] == 0 && (enemy[m.from144] == 0 || (m.piece | 0x20) == 'n')) return first;

  // En passant: the taken pawn stands beside the destination, on the mover's row.
  Exchange exchange(b, target, m.from144, m.enpassant ? m.orow * 12 + m.dcol : -1);
  std::array<int, 40> gain;
  gain[0] = first;
  bool white = !moverWhite;  // the side to recapture
  int d = 0;
  while (d + 1 < static_cast<int>(gain.size())) {
    const char taker = exchange.takeLeast(white);
    if (taker == 0) break;
    // gain[d]: what the side making capture d is up if the exchange ends with it.
    ++d;
    gain[d] = exchangeValue(onSquare) - gain[d - 1];
    onSquare = taker;
    white = !white;
  }
  // Back to the first capture: each side recaptures only when that leaves it better off.
  for (; d > 0; --d) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
  return gain[0];
}

}  // namespace orv
