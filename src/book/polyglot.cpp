#include "book/polyglot.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "board/chessboard.h"
#include "book/book_file.h"
#include "util/castling_squares.h"

namespace orv::polyglot {

namespace {

// Piece kind of the key: black before white for each type, types in the
// order pawn, knight, bishop, rook, queen, king. -1 for anything else.
int pieceKind(char c) {
  int type;
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'p': type = 0; break;
    case 'n': type = 1; break;
    case 'b': type = 2; break;
    case 'r': type = 3; break;
    case 'q': type = 4; break;
    case 'k': type = 5; break;
    default: return -1;
  }
  return 2 * type + (Chessboard::isWhitePiece(c) ? 1 : 0);
}

uint64_t readBigEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

void writeBigEndian(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint64_t key(const char grid[12][12], bool wturn, const CastlingRights& rights, int doublePushCol) {
  uint64_t k = 0;
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      const int kind = pieceKind(grid[row][col]);
      if (kind >= 0) k ^= RANDOM64[64 * kind + 8 * (row - 2) + (col - 2)];
    }
  if (rights.whiteShort) k ^= RANDOM64[CASTLE_OFFSET + 0];
  if (rights.whiteLong) k ^= RANDOM64[CASTLE_OFFSET + 1];
  if (rights.blackShort) k ^= RANDOM64[CASTLE_OFFSET + 2];
  if (rights.blackLong) k ^= RANDOM64[CASTLE_OFFSET + 3];
  if (doublePushCol >= 2 && doublePushCol <= 9) {
    // The pushed pawn stands on rank 4 after White's push (Black to move)
    // and on rank 5 after Black's; the capturer is the mover's own pawn.
    const int row = wturn ? 6 : 5;
    const char capturer = wturn ? 'p' : 'P';
    if (grid[row][doublePushCol - 1] == capturer || grid[row][doublePushCol + 1] == capturer)
      k ^= RANDOM64[EN_PASSANT_OFFSET + doublePushCol - 2];
  }
  if (wturn) k ^= RANDOM64[TURN_OFFSET];
  return k;
}

uint64_t key(const Chessboard& cb) {
  const CastlingRights rights{cb.wcastleshort, cb.wcastlelong, cb.bcastleshort, cb.bcastlelong};
  int doublePushCol = 0;
  if (!cb.movelist.empty()) {
    const Move* last = cb.movelist.back();
    if ((last->piece == 'p' || last->piece == 'P') && !last->castle &&
        (last->drow - last->orow == 2 || last->orow - last->drow == 2))
      doublePushCol = last->dcol;
  }
  return key(cb.board, cb.wturn, rights, doublePushCol);
}

MoveCode decodeMove(uint16_t move) {
  static constexpr char PROMOTIONS[8] = {' ', 'n', 'b', 'r', 'q', '?', '?', '?'};
  const int to = move & 63;
  const int from = (move >> 6) & 63;
  return MoveCode{from / 8 + 2, from % 8 + 2, to / 8 + 2, to % 8 + 2, PROMOTIONS[(move >> 12) & 7]};
}

uint16_t encodeMove(int orow, int ocol, int drow, int dcol, char promotion) {
  int code = 0;
  switch (std::tolower(static_cast<unsigned char>(promotion))) {
    case 'n': code = 1; break;
    case 'b': code = 2; break;
    case 'r': code = 3; break;
    case 'q': code = 4; break;
    default: code = 0; break;
  }
  const int from = 8 * (orow - 2) + (ocol - 2);
  const int to = 8 * (drow - 2) + (dcol - 2);
  return static_cast<uint16_t>((code << 12) | (from << 6) | to);
}

Move* findBoardMove(const char grid[12][12], uint16_t move, Move* const* legal, int count) {
  MoveCode mc = decodeMove(move);
  if (mc.promotion == '?') return nullptr;
  if (mc.orow == mc.drow && mc.ocol == mc.dcol) return nullptr;  // a1a1: no move
  const char mover = grid[mc.orow][mc.ocol];
  bool castle = false;
  // Polyglot writes castling as the king taking its own rook in its corner.
  namespace cs = castling_squares;
  if ((mover == 'k' && mc.orow == cs::WHITE_ROW) || (mover == 'K' && mc.orow == cs::BLACK_ROW)) {
    const char ownRook = mover == 'k' ? 'r' : 'R';
    if (mc.ocol == cs::STANDARD_KING_FROM && mc.drow == mc.orow &&
        (mc.dcol == cs::STANDARD_SHORT_ROOK_FROM || mc.dcol == cs::STANDARD_LONG_ROOK_FROM) &&
        grid[mc.drow][mc.dcol] == ownRook) {
      castle = true;
      mc.dcol = cs::kingTo(mc.dcol == cs::STANDARD_SHORT_ROOK_FROM);
    }
  }
  for (int i = 0; i < count; ++i) {
    Move* m = legal[i];
    if (m->orow != mc.orow || m->ocol != mc.ocol || m->drow != mc.drow || m->dcol != mc.dcol) continue;
    if (m->castle != castle) continue;
    if (m->promote != (mc.promotion != ' ')) continue;
    if (m->promote && std::tolower(static_cast<unsigned char>(m->promotion)) != mc.promotion) continue;
    return m;
  }
  return nullptr;
}

bool PolyglotBook::load(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!bookfile::readFile(path, bytes, error, MAX_FILE_BYTES)) return false;
  if (!loadBytes(bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool PolyglotBook::loadBytes(const std::vector<uint8_t>& bytes, std::string& error) {
  entries.clear();
  if (bytes.size() % RECORD_SIZE != 0) {
    error = "size is not a whole number of 16-byte records";
    return false;
  }
  if (bytes.size() > MAX_FILE_BYTES) {
    error = "too large for an opening book";
    return false;
  }
  std::vector<Entry> read(bytes.size() / RECORD_SIZE);
  for (std::size_t i = 0; i < read.size(); ++i) {
    const uint8_t* p = bytes.data() + i * RECORD_SIZE;
    read[i].key = readBigEndian(p, 8);
    read[i].move = static_cast<uint16_t>(readBigEndian(p + 8, 2));
    read[i].weight = static_cast<uint16_t>(readBigEndian(p + 10, 2));
    read[i].learn = static_cast<uint32_t>(readBigEndian(p + 12, 4));
    if (i > 0 && read[i].key < read[i - 1].key) {
      error = "records are not sorted by key (record " + std::to_string(i) + ")";
      return false;
    }
  }
  entries = std::move(read);
  return true;
}

std::span<const Entry> PolyglotBook::find(uint64_t k) const {
  const auto first = std::lower_bound(entries.begin(), entries.end(), k,
                                      [](const Entry& e, uint64_t v) { return e.key < v; });
  auto last = first;
  while (last != entries.end() && last->key == k) ++last;
  return {first, last};
}

std::vector<uint8_t> encode(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<uint8_t> out;
  out.reserve(entries.size() * RECORD_SIZE);
  for (const Entry& e : entries) {
    writeBigEndian(out, e.key, 8);
    writeBigEndian(out, e.move, 2);
    writeBigEndian(out, e.weight, 2);
    writeBigEndian(out, e.learn, 4);
  }
  return out;
}

}  // namespace orv::polyglot
