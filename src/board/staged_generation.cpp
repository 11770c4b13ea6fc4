// Pseudo-legal generation in two halves, captures and the rest, and the
// tests of one move that go with it: is a stored move playable here, and
// does it keep its king safe. The strong search's picker lists a half only
// when the moves before it have not already ended the node, and works out
// legality and check for the move it is about to search, not for the list.
#include <array>
#include <bit>
#include <cassert>

#include "board/chessboard.h"
#include "board/directions.h"
#include "board/rank_scan.h"

namespace orv {

using namespace directions;

namespace {

// The square number of each cell of the grid (frame cells: -1).
constexpr auto CELL_SQUARE = [] {
  std::array<int8_t, 144> t{};
  for (int cell = 0; cell < 144; ++cell) {
    const int r = cell / 12, c = cell % 12;
    t[static_cast<std::size_t>(cell)] = static_cast<int8_t>(r >= 2 && r <= 9 && c >= 2 && c <= 9 ? 8 * r + c - 18 : -1);
  }
  return t;
}();

// The QUEEN_RAYS entry of the opposite direction.
constexpr int OPPOSITE_RAY[8] = {1, 0, 3, 2, 7, 6, 5, 4};
static_assert(QUEEN_RAYS[4][0] == -QUEEN_RAYS[7][0] && QUEEN_RAYS[4][1] == -QUEEN_RAYS[7][1] &&
              QUEEN_RAYS[5][0] == -QUEEN_RAYS[6][0] && QUEEN_RAYS[5][1] == -QUEEN_RAYS[6][1] &&
              QUEEN_RAYS[0][0] == -QUEEN_RAYS[1][0] && QUEEN_RAYS[2][1] == -QUEEN_RAYS[3][1]);

constexpr char WHITE_PROMOTIONS[4] = {'q', 'r', 'n', 'b'};
constexpr char BLACK_PROMOTIONS[4] = {'Q', 'R', 'N', 'B'};

// Calls walk(rays) with the rays of a bishop, rook or queen.
template <class Walk>
inline void withSliderRays(char slider, Walk&& walk) {
  if (slider == 'b' || slider == 'B') walk(BISHOP_RAYS);
  else if (slider == 'r' || slider == 'R') walk(ROOK_RAYS);
  else walk(QUEEN_RAYS);
}

}  // namespace

// Captures are found from their victims: an enemy piece our map does not
// attack is skipped at once, and the attackers of one that it does are
// sought only until the map's count of them is reached.
int Chessboard::captureMoves(Move** list, bool underpromotions) {
  const MoveTable& t = movetable;
  const bool white = wturn;
  const char* cells = &board[0][0];
  const int32_t* own = &(white ? wthreats : bthreats)[0][0];
  const int32_t* enemy = &(white ? bthreats : wthreats)[0][0];
  const int promotions = underpromotions ? 4 : 1;
  const char pawn = white ? 'p' : 'P', knight = white ? 'n' : 'N', king = white ? 'k' : 'K';
  const char bishop = white ? 'b' : 'B', rook = white ? 'r' : 'R', queen = white ? 'q' : 'Q';
  const char* kinds = white ? WHITE_PROMOTIONS : BLACK_PROMOTIONS;
  const int lastRow = white ? 9 : 2;
  // A pawn of ours takes towards the opponent: from one row behind the victim.
  const int pawnBehind = white ? -12 : 12;
  int n = enPassantMoves(list);
  auto push = [&](Move* m) {
    if (m != nullptr) list[n++] = m;
  };
  // The capture by the piece on cell `from` of the victim on (tr, tc),
  // square `to`, whose capture slot is `slot`.
  auto capture = [&](int from, int tr, int tc, int to, char p, char victim, int slot) __attribute__((always_inline)) {
    if (p == pawn) {
      const int fr = from / 12, fc = from % 12;
      if (tr != lastRow) push(t.getPawnMove(fr, fc, tr, tc, p, victim, '.'));
      else
        for (int k = 0; k < promotions; ++k) push(t.getPawnCaptureOrPromotion(fr, fc, tr, tc, p, victim, kinds[k]));
      return;
    }
    push(slot >= 0 ? t.captureRow(p, CELL_SQUARE[from])[to][slot] : t.getMove(from / 12, from % 12, tr, tc, p, victim));
  };
  for (int r = 2; r <= 9; ++r) {
    for (uint64_t theirs = piecesOf(board[r], !white); theirs != 0; theirs &= theirs - 1) {
      const int c = 2 + std::countr_zero(theirs) / 8;
      const int at = 12 * r + c;
      int attackers = own[at];
      if (attackers == 0) continue;
      const char victim = cells[at];
      const int to = 8 * r + c - 18, slot = t.victimSlot(white, victim);
      for (int dc : {-1, 1}) {
        const int from = at + pawnBehind + dc;
        if (cells[from] == pawn) {
          capture(from, r, c, to, pawn, victim, slot);
          --attackers;
        }
      }
      for (int k = 0; k < 8 && attackers > 0; ++k) {
        const int from = at + KNIGHT_JUMPS[k][0] * 12 + KNIGHT_JUMPS[k][1];
        if (cells[from] == knight) {
          capture(from, r, c, to, knight, victim, slot);
          --attackers;
        }
      }
      // The slider-ray map says along which rays a slider reaches the
      // victim; the slider is then the first piece back along the ray.
      const unsigned arriving = sliderRays[movenr][r][c];
      for (int d = 0; d < 8 && attackers > 0; ++d) {
        const int step = RAY_STEP[d];
        if (((arriving >> OPPOSITE_RAY[d]) & 1) != 0) {
          int from = at + step;
          while (cells[from] == '.') from += step;
          const char p = cells[from];
          if (p == queen || p == (d < 4 ? rook : bishop)) {
            capture(from, r, c, to, p, victim, slot);
            --attackers;
          }
        } else if (cells[at + step] == king) {
          // The king takes only what the opponent does not defend.
          if (enemy[at] == 0) capture(at + step, r, c, to, king, victim, slot);
          --attackers;
        }
      }
    }
  }
  // Pushes onto the last rank.
  const int pushRow = white ? 8 : 3;
  for (uint64_t pawns = piecesOf(board[pushRow], white); pawns != 0; pawns &= pawns - 1) {
    const int c = 2 + std::countr_zero(pawns) / 8;
    if (board[pushRow][c] != pawn || board[lastRow][c] != '.') continue;
    for (int k = 0; k < promotions; ++k) push(t.getPawnCaptureOrPromotion(pushRow, c, lastRow, c, pawn, '.', kinds[k]));
  }
  assert(n <= MAX_PSEUDO_MOVES);
  list[n] = nullptr;
  return n;
}

int Chessboard::quietMoves(Move** list) {
  const MoveTable& t = movetable;
  const bool white = wturn;
  const char* cells = &board[0][0];
  const int32_t* enemy = &(white ? bthreats : wthreats)[0][0];
  int n = castlingMoves(list);
  auto push = [&](Move* m) {
    if (m != nullptr) list[n++] = m;
  };
  for (int r = 2; r <= 9; ++r) {
    for (uint64_t mine = piecesOf(board[r], white); mine != 0; mine &= mine - 1) {
      const int c = 2 + std::countr_zero(mine) / 8;
      const char p = board[r][c];
      const int from = 8 * r + c - 18, at = 12 * r + c;
      switch (p) {
        case 'p':
          // The push onto the last rank is a promotion: captureMoves lists it.
          if (r < 8 && board[r + 1][c] == '.') {
            push(t.getPawnMove(r, c, r + 1, c, 'p', '.', '.'));
            if (r == 3 && board[5][c] == '.') push(t.getPawnMove(3, c, 5, c, 'p', '.', '.'));
          }
          break;
        case 'P':
          if (r > 3 && board[r - 1][c] == '.') {
            push(t.getPawnMove(r, c, r - 1, c, 'P', '.', '.'));
            if (r == 8 && board[6][c] == '.') push(t.getPawnMove(8, c, 6, c, 'P', '.', '.'));
          }
          break;
        case 'n': case 'N': {
          Move* const* quiet = t.quietRow(p, from);
          #pragma GCC unroll 8
          for (const auto& j : KNIGHT_JUMPS)
            if (cells[at + j[0] * 12 + j[1]] == '.') push(quiet[from + j[0] * 8 + j[1]]);
          break;
        }
        case 'b': case 'B': case 'r': case 'R': case 'q': case 'Q':
          withSliderRays(p, [&](const auto& rays) __attribute__((always_inline)) {
            Move* const* quiet = t.quietRow(p, from);
            #pragma GCC unroll 8
            for (const auto& d : rays) {
              const int cellStep = d[0] * 12 + d[1], squareStep = d[0] * 8 + d[1];
              for (int cell = at + cellStep, to = from + squareStep; cells[cell] == '.'; cell += cellStep, to += squareStep)
                push(quiet[to]);
            }
          });
          break;
        case 'k': case 'K': {
          Move* const* quiet = t.quietRow(p, from);
          #pragma GCC unroll 8
          for (const auto& s : KING_STEPS) {
            const int cell = at + s[0] * 12 + s[1];
            if (cells[cell] == '.' && enemy[cell] == 0) push(quiet[from + s[0] * 8 + s[1]]);
          }
          break;
        }
        default: break;
      }
    }
  }
  assert(n <= MAX_PSEUDO_MOVES);
  list[n] = nullptr;
  return n;
}

bool Chessboard::isPseudoLegal(const Move* m) {
  if (m == nullptr) return false;
  const bool white = wturn;
  if ((m->piece > 'a') != white || board[m->orow][m->ocol] != m->piece) return false;
  if (m->castle || m->enpassant) {
    // Both have their own conditions (rights, attacked squares, the last
    // move): ask the generators that list them.
    Move* special[2];
    const int n = m->castle ? castlingMoves(special) : enPassantMoves(special);
    for (int i = 0; i < n; ++i)
      if (special[i] == m) return true;
    return false;
  }
  const char target = board[m->drow][m->dcol];
  if (target != m->capture) return false;
  if (target != '.' && ((target > 'a') == white || target == 'k' || target == 'K')) return false;
  const char* cells = &board[0][0];
  switch (m->piece) {
    case 'p': case 'P':
      // A push needs the squares ahead empty; a capture is a diagonal step
      // (the table's pawn moves are the pawn's own geometry).
      if (m->ocol == m->dcol) {
        if (target != '.') return false;
        if (m->drow - m->orow == 2 * (m->piece == 'p' ? 1 : -1))
          return board[(m->orow + m->drow) / 2][m->ocol] == '.';
      } else if (target == '.') {
        return false;
      }
      // A pawn reaching its last rank must promote, and only there may it.
      return m->promote == (m->drow == (m->piece == 'p' ? 9 : 2));
    case 'n': case 'N':
      return true;
    case 'k': case 'K':
      return (white ? bthreats : wthreats)[m->drow][m->dcol] == 0;
    default: {
      // A slider: every square between origin and destination empty.
      const int dr = (m->drow > m->orow) - (m->drow < m->orow), dc = (m->dcol > m->ocol) - (m->dcol < m->ocol);
      const int step = dr * 12 + dc, dest = m->to144;
      for (int at = m->from144 + step; at != dest; at += step)
        if (cells[at] != '.') return false;
      return true;
    }
  }
}

}  // namespace orv
