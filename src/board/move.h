#pragma once
// Board vocabulary shared by every subsystem.
//
// The grid is 12 x 12 characters, [row][col]; rows and columns 0, 1, 10, 11
// are a '+' frame, rows 2..9 are ranks 1..8 and columns 2..9 files a..h.
// White pieces are LOWER case (k q r b n p), black pieces UPPER case, '.' is
// an empty square. Square number for tables and keys: 8 * (row - 2) + (col - 2).
#include <cstdint>
#include <string>

#include "util/castling_squares.h"

namespace orv {

// One move of one side. A board's MoveTable holds every move once, and the
// board and everything that searches or plays on it share those records by
// pointer: facts about a move in one position, such as whether it gives check
// there, live in the lists of whoever generated it. Search threads do not
// share records: each helper thread has its own board and so its own copies,
// and names a move to another thread by `id`. `score` is a sort key: the
// book's own move copies keep their weight in it, and the plain-list form of
// the ordering (Orv::templistSort) writes it into its own board's records.
struct Move {
  int32_t orow;
  int32_t ocol;
  int32_t drow;
  int32_t dcol;
  float score = 0.0f;
  char capture;     // captured letter, '.' for none (for en passant the pawn)
  char piece;       // moving letter; for a promotion the pawn
  char promotion;   // new piece letter; ' ' (or '.' for en passant) when none
  bool enpassant;
  bool promote;
  bool castle;      // given as the king's move (to g or c); the rook's part is below
  // The squares again, for table lookups: grid index row * 12 + col of the
  // origin and the destination, and 64 x origin + destination square number.
  uint8_t from144;
  uint8_t to144;
  uint16_t fromTo;
  // The move's place in its MoveTable: boards built from the same files
  // number their moves alike, so one search thread can name a move to
  // another (the shared transposition table stores these numbers).
  uint16_t id = 0;
  // For castling, the columns the rook leaves and lands on (0 otherwise).
  // The king's move and the rook's may share squares: in Chess960 the king
  // may stay where it is, land where its rook stood, or the rook may stand
  // on its landing square already.
  int8_t rookFromCol = 0;
  int8_t rookToCol = 0;
  // A Chess960 castling record: written as the king taking its rook (e1h1).
  bool chess960 = false;

  Move(int orow, int ocol, int drow, int dcol, char piece, char capture, char promotion,
       bool enpassant, bool promote, bool castle)
      : orow(orow), ocol(ocol), drow(drow), dcol(dcol), capture(capture), piece(piece),
        promotion(promotion), enpassant(enpassant), promote(promote), castle(castle),
        from144(static_cast<uint8_t>(orow * 12 + ocol)), to144(static_cast<uint8_t>(drow * 12 + dcol)),
        fromTo(static_cast<uint16_t>((8 * (orow - 2) + (ocol - 2)) * 64 + 8 * (drow - 2) + (dcol - 2))) {
    if (castle) {
      // Standard chess's rook; MoveTable names another for Chess960.
      const bool shortSide = dcol == castling_squares::SHORT_KING_TO;
      rookFromCol = static_cast<int8_t>(shortSide ? castling_squares::STANDARD_SHORT_ROOK_FROM
                                                  : castling_squares::STANDARD_LONG_ROOK_FROM);
      rookToCol = static_cast<int8_t>(castling_squares::rookTo(shortSide));
    }
  }

  // 1 if this score is greater, -1 if smaller, 0 if equal or either is NaN.
  [[nodiscard]] int compareTo(const Move& other) const {
    if (score > other.score) return 1;
    if (score < other.score) return -1;
    return 0;
  }
  // Diagnostic text such as "Ng1 - f3", " e2 - e4", "Qd8 x d1", "0-0-0".
  [[nodiscard]] std::string toString() const;
};

// A snapshot of the four castling rights (1 = still allowed).
struct CastleStatus {
  int32_t wsc = 0;
  int32_t wlc = 0;
  int32_t bsc = 0;
  int32_t blc = 0;
};

}  // namespace orv
