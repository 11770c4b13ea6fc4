/*
 * Generates, serializes and checks move-table records. canTravel is the one geometry rule for both
 * directions: recordsFor runs the 64 x 64 square pairs through it to list a piece's moves, encode
 * writes that list as bytes behind a header, and decodeRecord applies it to each incoming record
 * before building a Move. Nothing is kept between calls.
 */
#include "movetables/move_table_file.h"

#include <cstdlib>

#include "hashing/zobrist.h"

namespace orv::movefile {

namespace {
char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
// White's pieces are lower case, so a capture by 'q' keeps 'R' as it is, while one by 'Q' turns it
// into 'r'.
char enemyCase(char ownPiece, char upperLetter) {
  return isLower(ownPiece) ? upperLetter : static_cast<char>(upperLetter - 'A' + 'a');
}
}  // namespace

bool canTravel(char piece, int orow, int ocol, int drow, int dcol) {
  const int dr = std::abs(drow - orow);
  const int dc = std::abs(dcol - ocol);
  // Needed because the queen, rook, bishop and king tests below would all accept a distance of
  // zero.
  if (dr == 0 && dc == 0) return false;
  switch (toUpper(piece)) {
    case 'Q': return dr == 0 || dc == 0 || dr == dc;
    case 'R': return dr == 0 || dc == 0;
    case 'B': return dr == dc;
    case 'N': return (dr == 1 && dc == 2) || (dr == 2 && dc == 1);
    case 'K': return dr <= 1 && dc <= 1;
    default: return false;
  }
}

std::vector<Move> recordsFor(char piece) {
  std::vector<Move> records;
  for (int from = 0; from < 64; ++from) {
    const int orow = from / 8 + 2, ocol = from % 8 + 2;
    for (int to = 0; to < 64; ++to) {
      const int drow = to / 8 + 2, dcol = to % 8 + 2;
      if (!canTravel(piece, orow, ocol, drow, dcol)) continue;
      records.emplace_back(orow, ocol, drow, dcol, piece, '.', ' ', false, false, false);
      // For a knight, 336 quiet moves, 4 x 336 captures of Q, R, N and B, and 284 pawn captures
      // (52 moves end on an outer rank) make 1964 records.
      for (char victim : {'Q', 'R', 'N', 'B', 'P'}) {
        // A pawn never stands on the first or last rank.
        if (victim == 'P' && (drow == 2 || drow == 9)) continue;
        records.emplace_back(orow, ocol, drow, dcol, piece, enemyCase(piece, victim), ' ', false, false, false);
      }
    }
  }
  return records;
}

std::vector<uint8_t> encode(const FileSpec& spec) {
  const std::vector<Move> records = recordsFor(spec.piece);
  std::vector<uint8_t> bytes(MAGIC, MAGIC + 8);
  auto put32 = [&bytes](uint32_t v) {
    // Low byte first whatever the host's byte order: 8400 (0x20D0) goes out as D0 20 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(VERSION);
  put32(static_cast<uint32_t>(records.size()));
  for (const Move& m : records) {
    bytes.push_back(static_cast<uint8_t>(m.orow));
    bytes.push_back(static_cast<uint8_t>(m.ocol));
    bytes.push_back(static_cast<uint8_t>(m.drow));
    bytes.push_back(static_cast<uint8_t>(m.dcol));
    bytes.push_back(static_cast<uint8_t>(m.piece));
    bytes.push_back(static_cast<uint8_t>(m.capture));
    bytes.push_back(static_cast<uint8_t>(m.promotion));
    bytes.push_back(0);
  }
  return bytes;
}

// `b` must point at 8 readable bytes; `out` is written only when every check has passed.
bool decodeRecord(const uint8_t* b, char filePiece, Move& out) {
  for (int i = 0; i < 4; ++i)
    if (b[i] < 2 || b[i] > 9) return false;
  const char piece = static_cast<char>(b[4]);
  const char capture = static_cast<char>(b[5]);
  const char promotion = static_cast<char>(b[6]);
  if (piece != filePiece || promotion != ' ' || b[7] != 0) return false;
  if (capture != '.') {
    // The captured letter must be an enemy piece letter (a king is skipped by the loader).
    const char upper = toUpper(capture);
    const bool enemy = isLower(filePiece) ? !isLower(capture) : isLower(capture);
    if (!enemy || (upper != 'Q' && upper != 'R' && upper != 'N' && upper != 'B' && upper != 'P' && upper != 'K'))
      return false;
  }
  if (!canTravel(piece, b[0], b[1], b[2], b[3])) return false;
  out = Move(b[0], b[1], b[2], b[3], piece, capture, promotion, false, false, false);
  return true;
}

}  // namespace orv::movefile
