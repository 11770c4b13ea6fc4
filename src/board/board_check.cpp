// The board's self-check: a rebuild from the grid compared with the
// incremental state. Written plainly, square by square and ray by ray, so
// that it shares no shortcut with the make it checks.
#include "board/board_check.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/castling.h"
#include "board/directions.h"
#include "hashing/zobrist.h"

namespace orv {

namespace {

bool onBoard(int row, int col) { return row >= 2 && row <= 9 && col >= 2 && col <= 9; }

// Steps of a knight (a 1-2 jump) and of a king (one square any way), by their
// geometry rather than the generator's tables.
bool knightStep(int dr, int dc) { return dr * dr + dc * dc == 5; }
bool kingStep(int dr, int dc) { return (dr != 0 || dc != 0) && dr >= -1 && dr <= 1 && dc >= -1 && dc <= 1; }

// A bishop moves along the last four QUEEN_RAYS, a rook along the first four.
bool movesAlong(char piece, int d) {
  switch (piece) {
    case 'q': case 'Q': return true;
    case 'r': case 'R': return d < 4;
    case 'b': case 'B': return d >= 4;
    default: return false;
  }
}

}  // namespace

void attacksFromGrid(const char grid[12][12], bool white, int32_t out[12][12]) {
  using namespace directions;
  std::memset(out, 0, sizeof(int32_t) * 144);
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      const char p = grid[r][c];
      if (p == '.' || Chessboard::isWhitePiece(p) != white) continue;
      auto hit = [&](int rr, int cc) {
        if (onBoard(rr, cc)) ++out[rr][cc];
      };
      switch (p) {
        case 'p': hit(r + 1, c - 1); hit(r + 1, c + 1); break;  // White takes towards rank 8
        case 'P': hit(r - 1, c - 1); hit(r - 1, c + 1); break;
        case 'n': case 'N': case 'k': case 'K': {
          const bool knight = p == 'n' || p == 'N';
          for (int dr = -2; dr <= 2; ++dr)
            for (int dc = -2; dc <= 2; ++dc)
              if (knight ? knightStep(dr, dc) : kingStep(dr, dc)) hit(r + dr, c + dc);
          break;
        }
        default:
          for (int d = 0; d < 8; ++d) {
            if (!movesAlong(p, d)) continue;
            for (int rr = r + QUEEN_RAYS[d][0], cc = c + QUEEN_RAYS[d][1]; onBoard(rr, cc);
                 rr += QUEEN_RAYS[d][0], cc += QUEEN_RAYS[d][1]) {
              ++out[rr][cc];
              if (grid[rr][cc] != '.') break;
            }
          }
          break;
      }
    }
}

void sliderRaysFromGrid(const char grid[12][12], uint8_t out[12][12]) {
  using namespace directions;
  std::memset(out, 0, 144);
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c)
      for (int d = 0; d < 8; ++d) {
        if (!movesAlong(grid[r][c], d)) continue;
        for (int rr = r + QUEEN_RAYS[d][0], cc = c + QUEEN_RAYS[d][1]; onBoard(rr, cc);
             rr += QUEEN_RAYS[d][0], cc += QUEEN_RAYS[d][1]) {
          out[rr][cc] = static_cast<uint8_t>(out[rr][cc] | (1u << d));
          if (grid[rr][cc] != '.') break;
        }
      }
}

const char* boardInconsistency(const Chessboard& cb) {
  if (cb.movenr < 1 || cb.movenr >= Chessboard::MAX_GAME_LENGTH) return "position number out of range";
  if (cb.movelist.size() != static_cast<std::size_t>(cb.movenr - 1)) return "move list length";
  if (cb.castleStatus.size() != static_cast<std::size_t>(cb.movenr)) return "castling history length";

  const auto& g = cb.board;
  int whiteKings = 0, blackKings = 0;
  float white = 0.0f, black = 0.0f;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      const char p = g[r][c];
      if (!onBoard(r, c)) {
        if (p != '+') return "frame cell";
        continue;
      }
      if (p == '.') continue;
      if (p == '\0' || std::strchr("pnbrqkPNBRQK", p) == nullptr) return "a square holds no piece letter";
      if ((p == 'p' || p == 'P') && (r == 2 || r == 9)) return "a pawn on the first or last rank";
      if (p == 'k') {
        ++whiteKings;
        if (cb.wkingrow != r || cb.wkingcol != c) return "white king square";
      }
      if (p == 'K') {
        ++blackKings;
        if (cb.bkingrow != r || cb.bkingcol != c) return "black king square";
      }
      // Whole piece values: both sums are exact in single precision.
      if (Chessboard::isWhitePiece(p)) white += Chessboard::pieceVal(p);
      else black += Chessboard::pieceVal(p);
    }
  if (whiteKings != 1) return "white king square";
  if (blackKings != 1) return "black king square";
  if (white != cb.whiteMaterial) return "white material";
  if (black != cb.blackMaterial) return "black material";

  if (cb.hash && cb.getHashKey() != hashKey(g, cb.wturn)) return "position key";

  if (cb.wthreats != cb.oldwthreats[cb.movenr] || cb.bthreats != cb.oldbthreats[cb.movenr])
    return "attack maps of another position";
  int32_t map[12][12];
  attacksFromGrid(g, true, map);
  if (std::memcmp(map, cb.wthreats, sizeof map) != 0) return "white attack map";
  attacksFromGrid(g, false, map);
  if (std::memcmp(map, cb.bthreats, sizeof map) != 0) return "black attack map";
  uint8_t rays[12][12];
  sliderRaysFromGrid(g, rays);
  if (std::memcmp(rays, cb.sliderRays[cb.movenr], sizeof rays) != 0) return "slider-ray map";

  const CastleStatus* rights = cb.castleStatus.back();
  if (rights < cb.cStats.data() || rights >= cb.cStats.data() + cb.cStats.size()) return "castling history entry";
  if ((rights->wsc == 1) != cb.wcastleshort || (rights->wlc == 1) != cb.wcastlelong ||
      (rights->bsc == 1) != cb.bcastleshort || (rights->blc == 1) != cb.bcastlelong)
    return "castling flags";
  // A right is held only while its king and rook stand at home.
  const int held = static_cast<int>(rights - cb.cStats.data());
  for (const CastlingSide& side : cb.castling)
    if ((held & side.right) != 0 && !homeSquaresHeld(g, side)) return "castling right without its king and rook at home";
  if (cb.castlingKeptHere != castlingKept(cb.castling)) return "castling squares table";
  if (!cb.chess960 && (cb.castling != CASTLING_SIDES || !cb.standardCastling)) return "standard chess with other castling squares";
  return nullptr;
}

#ifndef NDEBUG
// The cost that sets CHECK_INTERVAL: under ASan and UBSan at -O1 one check
// takes about 4.6 us, which triples a perft node (its moves are counted, not
// made) and adds less to a search node. With a check after every make and
// take-back the board tests take about 30 CPU seconds in that build and the
// bench tests about as many, a small part of CI's time, so the interval is 1:
// nothing is skipped.
void checkBoardInDebug(const Chessboard& cb, const char* after) {
  // Counted per thread: each search thread has its own board.
  thread_local int64_t calls = 0;
  ++calls;
  if (calls % CHECK_INTERVAL != 0) return;
  const char* fault = boardInconsistency(cb);
  if (fault == nullptr) return;
  std::string line;
  for (const Move* m : cb.movelist) line += " " + m->toString();
  std::fprintf(stderr, "board self-check failed after %s: %s\nline:%s%s\n", after, fault, line.c_str(),
               cb.toString().c_str());
  std::fflush(stderr);
  assert(fault == nullptr);
}
#endif

}  // namespace orv
