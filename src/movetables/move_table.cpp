#include "movetables/move_table.h"

#include <stdexcept>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "hashing/zobrist.h"
#include "movetables/move_table_file.h"
#include "util/output.h"

namespace orv {

namespace {
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char WHITE_VICTIMS[5] = {'Q', 'R', 'N', 'B', 'P'};
constexpr char BLACK_VICTIMS[5] = {'q', 'r', 'n', 'b', 'p'};
constexpr char WHITE_PROMOTIONS[4] = {'q', 'r', 'n', 'b'};
constexpr char BLACK_PROMOTIONS[4] = {'Q', 'R', 'N', 'B'};

template <class T>
std::unique_ptr<T[]> zeroed(std::size_t n) {
  auto p = std::make_unique<T[]>(n);  // value-initialised: every cell null
  return p;
}
}  // namespace

int MoveTable::captureSlot(char c) {
  switch (toUpper(c)) {
    case 'Q': return 0;
    case 'R': return 1;
    case 'N': return 2;
    case 'B': return 3;
    case 'P': return 4;
    default: return -1;
  }
}

int MoveTable::promotionSlot(char c) {
  switch (toUpper(c)) {
    case 'Q': return 0;
    case 'R': return 1;
    case 'N': return 2;
    case 'B': return 3;
    default: return -1;
  }
}

void MoveTable::wireTables() {
  for (Plain* p : {&wqmoves, &bqmoves, &wrmoves, &brmoves, &wnmoves, &bnmoves, &wbmoves, &bbmoves, &wkmoves, &bkmoves})
    *p = zeroed<Move* [64]>(64);
  for (Captures* p : {&wqcmoves, &bqcmoves, &wrcmoves, &brcmoves, &wncmoves, &bncmoves, &wbcmoves, &bbcmoves,
                      &wkcmoves, &bkcmoves, &wpcmoves, &bpcmoves})
    *p = zeroed<Move* [64][5]>(64);
  const std::pair<char, std::pair<Plain*, Captures*>> byLetter[] = {
      {'q', {&wqmoves, &wqcmoves}}, {'r', {&wrmoves, &wrcmoves}}, {'n', {&wnmoves, &wncmoves}},
      {'b', {&wbmoves, &wbcmoves}}, {'k', {&wkmoves, &wkcmoves}}, {'Q', {&bqmoves, &bqcmoves}},
      {'R', {&brmoves, &brcmoves}}, {'N', {&bnmoves, &bncmoves}}, {'B', {&bbmoves, &bbcmoves}},
      {'K', {&bkmoves, &bkcmoves}}};
  for (const auto& [letter, tables] : byLetter) {
    plainByLetter[static_cast<unsigned char>(letter)] = tables.first->get();
    capturesByLetter[static_cast<unsigned char>(letter)] = tables.second->get();
  }
  for (int c = 0; c < 128; ++c) {
    const char letter = static_cast<char>(c);
    const int slot = captureSlot(letter);
    enemySlot[1][c] = static_cast<int8_t>(slot >= 0 && letter >= 'A' && letter <= 'Z' ? slot : -1);
    enemySlot[0][c] = static_cast<int8_t>(slot >= 0 && isLower(letter) ? slot : -1);
  }
}

MoveTable::MoveTable(const std::string& dir) {
  wireTables();
  buildComputedMoves();
  static_assert(movefile::FILES.size() == FILE_COUNT);
  tableDir = dir;
  for (int i = 0; i < FILE_COUNT; ++i)
    if (loadFile(dir, i)) ++filesRead;
  buildChess960Castlings();
}

MoveTable::MoveTable(BuiltIn) {
  wireTables();
  buildComputedMoves();
  tableDir = "(built in)";
  for (int i = 0; i < FILE_COUNT; ++i) {
    const std::vector<uint8_t> image = movefile::encode(movefile::FILES[i]);
    std::istringstream in(std::string(image.begin(), image.end()), std::ios::binary);
    if (loadStream(in, std::string("built-in ") + movefile::FILES[i].name, i)) ++filesRead;
  }
  buildChess960Castlings();
}

MoveTable::MoveTable(const MoveTable& original, InMemoryCopy) : storage(original.storage) {
  wireTables();
  // Every cell names the move of the same number in this table's storage.
  // Each table is a plain array of move pointers, whatever its shape.
  auto remap = [this](const auto* from, auto* to, std::size_t cells) {
    Move* const* src = reinterpret_cast<Move* const*>(from);
    Move** dst = reinterpret_cast<Move**>(to);
    for (std::size_t i = 0; i < cells; ++i) dst[i] = src[i] == nullptr ? nullptr : &storage[src[i]->id];
  };
  const Plain MoveTable::*plain[] = {&MoveTable::wqmoves, &MoveTable::bqmoves, &MoveTable::wrmoves,
                                     &MoveTable::brmoves, &MoveTable::wnmoves, &MoveTable::bnmoves,
                                     &MoveTable::wbmoves, &MoveTable::bbmoves, &MoveTable::wkmoves,
                                     &MoveTable::bkmoves};
  for (auto t : plain) remap((original.*t).get(), (this->*t).get(), 64 * 64);
  const Captures MoveTable::*captures[] = {&MoveTable::wqcmoves, &MoveTable::bqcmoves, &MoveTable::wrcmoves,
                                           &MoveTable::brcmoves, &MoveTable::wncmoves, &MoveTable::bncmoves,
                                           &MoveTable::wbcmoves, &MoveTable::bbcmoves, &MoveTable::wkcmoves,
                                           &MoveTable::bkcmoves, &MoveTable::wpcmoves, &MoveTable::bpcmoves};
  for (auto t : captures) remap((original.*t).get(), (this->*t).get(), 64 * 64 * 5);
  remap(&original.wNormalPawnMoves, &wNormalPawnMoves, sizeof wNormalPawnMoves / sizeof(Move*));
  remap(&original.bNormalPawnMoves, &bNormalPawnMoves, sizeof bNormalPawnMoves / sizeof(Move*));
  remap(&original.wDoubleAdvancePawnMoves, &wDoubleAdvancePawnMoves, sizeof wDoubleAdvancePawnMoves / sizeof(Move*));
  remap(&original.bDoubleAdvancePawnMoves, &bDoubleAdvancePawnMoves, sizeof bDoubleAdvancePawnMoves / sizeof(Move*));
  remap(&original.wPromotions, &wPromotions, sizeof wPromotions / sizeof(Move*));
  remap(&original.bPromotions, &bPromotions, sizeof bPromotions / sizeof(Move*));
  remap(&original.wEnPassant, &wEnPassant, sizeof wEnPassant / sizeof(Move*));
  remap(&original.bEnPassant, &bEnPassant, sizeof bEnPassant / sizeof(Move*));
  remap(&original.castles960, &castles960, sizeof castles960 / sizeof(Move*));
  Move* const castles[] = {original.wsc, original.wlc, original.bsc, original.blc};
  Move* castlesHere[4];
  remap(&castles, &castlesHere, 4);
  wsc = castlesHere[0];
  wlc = castlesHere[1];
  bsc = castlesHere[2];
  blc = castlesHere[3];
  tableDir = original.tableDir;
  filesRead = original.filesRead;
}

Move* MoveTable::store(const Move& m) {
  if (storage.size() >= MAX_MOVES_STORED) return nullptr;
  Move& stored = storage.emplace_back(m);
  stored.id = static_cast<uint16_t>(storage.size() - 1);  // the shared table names moves by it
  return &stored;
}

Move* MoveTable::make(int orow, int ocol, int drow, int dcol, char piece, char capture, char promotion,
                      bool enpassant, bool promote, bool castle) {
  Move* m = store(Move(orow, ocol, drow, dcol, piece, capture, promotion, enpassant, promote, castle));
  if (m == nullptr) throw std::length_error("more moves than Move::id can number");
  return m;
}

void MoveTable::buildChess960Castlings() {
  namespace cs = castling_squares;
  for (const bool white : {true, false}) {
    const int row = white ? cs::WHITE_ROW : cs::BLACK_ROW;
    for (int king = 2; king <= 9; ++king)
      for (int rook = 2; rook <= 9; ++rook) {
        if (king == rook) continue;
        const bool shortSide = rook > king;
        Move* m = make(row, king, row, cs::kingTo(shortSide), white ? 'k' : 'K', '.', ' ', false, false, true);
        m->rookFromCol = static_cast<int8_t>(rook);
        m->chess960 = true;
        castles960[white ? 0 : 1][king - 2][rook - 2] = m;
      }
  }
}

void MoveTable::buildComputedMoves() {
  namespace cs = castling_squares;
  wsc = make(cs::WHITE_ROW, cs::STANDARD_KING_FROM, cs::WHITE_ROW, cs::SHORT_KING_TO, 'k', '.', ' ', false, false, true);
  wlc = make(cs::WHITE_ROW, cs::STANDARD_KING_FROM, cs::WHITE_ROW, cs::LONG_KING_TO, 'k', '.', ' ', false, false, true);
  bsc = make(cs::BLACK_ROW, cs::STANDARD_KING_FROM, cs::BLACK_ROW, cs::SHORT_KING_TO, 'K', '.', ' ', false, false, true);
  blc = make(cs::BLACK_ROW, cs::STANDARD_KING_FROM, cs::BLACK_ROW, cs::LONG_KING_TO, 'K', '.', ' ', false, false, true);

  for (int r = 3; r <= 7; ++r)
    for (int c = 2; c <= 9; ++c) {
      wNormalPawnMoves[r][c] = make(r, c, r + 1, c, 'p', '.', ' ', false, false, false);
      if (r == 3) wDoubleAdvancePawnMoves[c] = make(3, c, 5, c, 'p', '.', ' ', false, false, false);
      for (int k = 0; k < 5; ++k) {
        if (c > 2)
          wpcmoves[squareNumber(r, c)][squareNumber(r + 1, c - 1)][k] =
              make(r, c, r + 1, c - 1, 'p', WHITE_VICTIMS[k], ' ', false, false, false);
        if (c < 9)
          wpcmoves[squareNumber(r, c)][squareNumber(r + 1, c + 1)][k] =
              make(r, c, r + 1, c + 1, 'p', WHITE_VICTIMS[k], ' ', false, false, false);
      }
    }
  for (int r = 4; r <= 8; ++r)
    for (int c = 2; c <= 9; ++c) {
      bNormalPawnMoves[r][c] = make(r, c, r - 1, c, 'P', '.', ' ', false, false, false);
      if (r == 8) bDoubleAdvancePawnMoves[c] = make(8, c, 6, c, 'P', '.', ' ', false, false, false);
      for (int k = 0; k < 5; ++k) {
        if (c > 2)
          bpcmoves[squareNumber(r, c)][squareNumber(r - 1, c - 1)][k] =
              make(r, c, r - 1, c - 1, 'P', BLACK_VICTIMS[k], ' ', false, false, false);
        if (c < 9)
          bpcmoves[squareNumber(r, c)][squareNumber(r - 1, c + 1)][k] =
              make(r, c, r - 1, c + 1, 'P', BLACK_VICTIMS[k], ' ', false, false, false);
      }
    }

  for (int f = 0; f < 8; ++f) {
    const int c = f + 2;
    for (int p = 0; p < 4; ++p) {
      wPromotions[f][f][0][p] = make(8, c, 9, c, 'p', '.', WHITE_PROMOTIONS[p], false, true, false);
      bPromotions[f][f][0][p] = make(3, c, 2, c, 'P', '.', BLACK_PROMOTIONS[p], false, true, false);
    }
    for (int k = 0; k < 4; ++k)
      for (int p = 0; p < 4; ++p) {
        if (f > 0) {
          wPromotions[f][f - 1][k + 1][p] = make(8, c, 9, c - 1, 'p', WHITE_VICTIMS[k], WHITE_PROMOTIONS[p], false, true, false);
          bPromotions[f][f - 1][k + 1][p] = make(3, c, 2, c - 1, 'P', BLACK_VICTIMS[k], BLACK_PROMOTIONS[p], false, true, false);
        }
        if (f < 7) {
          wPromotions[f][f + 1][k + 1][p] = make(8, c, 9, c + 1, 'p', WHITE_VICTIMS[k], WHITE_PROMOTIONS[p], false, true, false);
          bPromotions[f][f + 1][k + 1][p] = make(3, c, 2, c + 1, 'P', BLACK_VICTIMS[k], BLACK_PROMOTIONS[p], false, true, false);
        }
      }
  }

  for (int f = 0; f < 8; ++f)
    for (int g = 0; g < 8; ++g) {
      if (f - g != 1 && g - f != 1) continue;
      wEnPassant[f][g] = make(6, f + 2, 7, g + 2, 'p', 'P', '.', true, false, false);
      bEnPassant[f][g] = make(5, f + 2, 4, g + 2, 'P', 'p', '.', true, false, false);
    }
}

bool MoveTable::loadFile(const std::string& dir, int fileIndex) {
  const std::string path = dir + "/" + movefile::FILES[fileIndex].name;
  std::ifstream in(path, std::ios::binary);
  return loadStream(in, path, fileIndex);
}

bool MoveTable::loadStream(std::istream& in, const std::string& path, int fileIndex) {
  const movefile::FileSpec& spec = movefile::FILES[fileIndex];
  Plain& plain = [&]() -> Plain& {
    switch (fileIndex) {
      case 0: return wqmoves; case 1: return bqmoves; case 2: return wrmoves; case 3: return brmoves;
      case 4: return wnmoves; case 5: return bnmoves; case 6: return wbmoves; case 7: return wkmoves;
      case 8: return bbmoves; default: return bkmoves;
    }
  }();
  Captures& captures = [&]() -> Captures& {
    switch (fileIndex) {
      case 0: return wqcmoves; case 1: return bqcmoves; case 2: return wrcmoves; case 3: return brcmoves;
      case 4: return wncmoves; case 5: return bncmoves; case 6: return wbcmoves; case 7: return wkcmoves;
      case 8: return bbcmoves; default: return bkcmoves;
    }
  }();
  // A file is read whole or not at all: a rejected file leaves none of its
  // moves behind (the instances stay in storage, unreferenced).
  auto fail = [&](const std::string& why) {
    for (int from = 0; from < 64; ++from)
      for (int to = 0; to < 64; ++to) {
        plain[from][to] = nullptr;
        for (Move*& m : captures[from][to]) m = nullptr;
      }
    printError("reading the move table " + path + ": " + why);  // never "move …": xboard would read a move
    printLine(std::string("ERROR: could not read ") + spec.name);
    return false;
  };

  if (!in) return fail("cannot open the file");
  uint8_t header[movefile::HEADER_SIZE];
  if (!in.read(reinterpret_cast<char*>(header), movefile::HEADER_SIZE)) return fail("file too short for its header");
  if (std::memcmp(header, movefile::MAGIC, 8) != 0) return fail("not a move-table file");
  auto get32 = [&header](int at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(header[at + i]) << (8 * i);
    return v;
  };
  if (get32(8) != movefile::VERSION) return fail("unsupported format version");
  if (get32(12) != static_cast<uint32_t>(spec.records)) return fail("wrong record count");

  uint8_t record[movefile::RECORD_SIZE];
  Move decoded(2, 2, 2, 2, ' ', '.', ' ', false, false, false);
  for (int i = 0; i < spec.records; ++i) {
    if (!in.read(reinterpret_cast<char*>(record), movefile::RECORD_SIZE))
      return fail("file ends after " + std::to_string(i) + " records");
    if (!movefile::decodeRecord(record, spec.piece, decoded))
      return fail("record " + std::to_string(i) + " is not a move");
    const int from = squareNumber(decoded.orow, decoded.ocol);
    const int to = squareNumber(decoded.drow, decoded.dcol);
    Move** cell = nullptr;
    if (decoded.capture == '.') {
      cell = &plain[from][to];
    } else if (toUpper(decoded.capture) != 'K') {
      cell = &captures[from][to][captureSlot(decoded.capture)];
    }
    if (cell == nullptr) continue;  // a king capture: counted, not stored
    if (*cell != nullptr) return fail("record " + std::to_string(i) + " repeats the move of an earlier record");
    *cell = store(decoded);
    if (*cell == nullptr) return fail("more moves than a move number can hold");
  }
  // The header counts every record: anything after the last is damage.
  if (in.peek() != std::istream::traits_type::eof()) return fail("bytes after the last record");
  // Every move of the piece must now be there: with the record count fixed,
  // a repeated, skipped or misplaced record leaves some cell empty.
  for (int from = 0; from < 64; ++from)
    for (int to = 0; to < 64; ++to) {
      const int orow = from / 8 + 2, ocol = from % 8 + 2, drow = to / 8 + 2, dcol = to % 8 + 2;
      if (!movefile::canTravel(spec.piece, orow, ocol, drow, dcol)) continue;
      // No pawn stands on the first or last rank, so no move captures one there.
      const int slots = drow == 2 || drow == 9 ? 4 : 5;
      bool whole = plain[from][to] != nullptr;
      for (int k = 0; k < slots; ++k) whole = whole && captures[from][to][k] != nullptr;
      if (!whole) return fail("the records leave a move from square " + std::to_string(from) + " to square " +
                              std::to_string(to) + " out");
    }
  return true;
}

Move* MoveTable::getPawnCaptureOrPromotion(int orow, int ocol, int drow, int dcol, char piece, char capture,
                                            char promotion) const {
  const bool white = piece == 'p';
  const bool victimOk = capture != '.' && (white ? (capture >= 'A' && capture <= 'Z') : isLower(capture)) &&
                        captureSlot(capture) >= 0;
  const bool promotionOk = promotion != '.' && (white ? isLower(promotion) : (promotion >= 'A' && promotion <= 'Z')) &&
                           promotionSlot(promotion) >= 0;
  if (capture == '.' && promotion == '.') {
    if (white) return drow - orow == 1 ? wNormalPawnMoves[orow][ocol] : wDoubleAdvancePawnMoves[ocol];
    return orow - drow == 1 ? bNormalPawnMoves[orow][ocol] : bDoubleAdvancePawnMoves[ocol];
  }
  if (victimOk && promotion == '.') {
    const Captures& t = white ? wpcmoves : bpcmoves;
    return t[squareNumber(orow, ocol)][squareNumber(drow, dcol)][captureSlot(capture)];
  }
  if (capture == '.' && promotionOk) {
    return white ? wPromotions[ocol - 2][dcol - 2][0][promotionSlot(promotion)]
                 : bPromotions[ocol - 2][dcol - 2][0][promotionSlot(promotion)];
  }
  if (victimOk && promotionOk && captureSlot(capture) < 4) {
    return white ? wPromotions[ocol - 2][dcol - 2][1 + captureSlot(capture)][promotionSlot(promotion)]
                 : bPromotions[ocol - 2][dcol - 2][1 + captureSlot(capture)][promotionSlot(promotion)];
  }
  printLine(std::string("ERROR i MoveTable: out of switch in getPawnMove! ") + piece + " " + capture);
  return nullptr;
}

Move* MoveTable::reportBadMove(int orow, int ocol, int drow, int dcol, char piece, char capture) const {
  printLine(std::string("ERROR in MoveTable: out of switch! Piece:") + piece + " capt: " + capture +
            " orow: " + std::to_string(orow) + " ocol: " + std::to_string(ocol) + " drow: " + std::to_string(drow) +
            " dcol: " + std::to_string(dcol));
  return nullptr;
}

}  // namespace orv
