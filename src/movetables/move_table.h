#pragma once
// MoveTable: the owner of every Move the engine can play, and the four
// lookups that turn a description of a move into its one shared instance.
//
// Pawn moves and castling are computed at construction; queen, rook, knight,
// bishop and king moves are read from ten files (see move_table_file.h).
// Indices: square number s = 8 * (row - 2) + (col - 2); file index = col - 2;
// capture slot Q 0, R 1, N 2, B 3, P 4; promotion slot Q 0, R 1, N 2, B 3.
#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "board/move.h"

namespace orv {

class MoveTable {
 public:
  using Plain = std::unique_ptr<Move* [][64]>;         // [from][to]
  using Captures = std::unique_ptr<Move* [][64][5]>;   // [from][to][capture slot]

  // Builds the computed moves, then reads the ten files from `dir`
  // ("./wqmoves.bin" ...). Never fails: a bad file prints
  // "ERROR: could not read <name>" and its cells stay null (allTablesRead()
  // tells whether every file was read whole).
  explicit MoveTable(const std::string& dir = ".");
  // A copy of `original` made in memory: the same moves under the same
  // numbers, in instances of its own (a search thread's board, whose move
  // ordering writes its moves' scores). No file is read.
  struct InMemoryCopy {};
  MoveTable(const MoveTable& original, InMemoryCopy);
  // The same tables from the file images the writer makes (orv-tables'
  // bytes, never on disk), read and checked exactly as the files are: for
  // a program that carries its own data and finds no table files.
  struct BuiltIn {};
  explicit MoveTable(BuiltIn);
  MoveTable(const MoveTable&) = delete;
  MoveTable& operator=(const MoveTable&) = delete;

  // --- lookups (no allocation; null when the table has no such move) ---
  // Any pawn move but en passant; piece 'p' selects White's tables.
  Move* getPawnMove(int orow, int ocol, int drow, int dcol, char piece, char capture, char promotion) const {
    // Pushes, the commonest case, are read here; the rest out of line.
    if (capture == '.' && promotion == '.') {
      if (piece == 'p') return drow - orow == 1 ? wNormalPawnMoves[orow][ocol] : wDoubleAdvancePawnMoves[ocol];
      return orow - drow == 1 ? bNormalPawnMoves[orow][ocol] : bDoubleAdvancePawnMoves[ocol];
    }
    return getPawnCaptureOrPromotion(orow, ocol, drow, dcol, piece, capture, promotion);
  }
  Move* getPawnCaptureOrPromotion(int orow, int ocol, int drow, int dcol, char piece, char capture,
                                  char promotion) const;
  // Any queen, rook, knight, bishop or king move but castling.
  Move* getMove(int orow, int ocol, int drow, int dcol, char piece, char capture) const {
    const auto p = static_cast<unsigned char>(piece);
    if (p < 128 && plainByLetter[p] != nullptr) {
      const int from = 8 * (orow - 2) + (ocol - 2), to = 8 * (drow - 2) + (dcol - 2);
      if (capture == '.') return plainByLetter[p][from][to];
      const auto c = static_cast<unsigned char>(capture);
      const int slot = c < 128 ? enemySlot[piece >= 'a'][c] : -1;
      if (slot >= 0) return capturesByLetter[p][from][to][slot];
    }
    return reportBadMove(orow, ocol, drow, dcol, piece, capture);
  }
  // The rows getMove reads, for a generator that walks one piece's moves:
  // the quiet moves of a queen, rook, knight, bishop or king letter from
  // square number `from` by destination square, its captures by destination
  // and capture slot, and the capture slot of a victim letter taken by the
  // side `moverWhite` (-1 for a king, an own piece or anything else).
  Move* const* quietRow(char piece, int from) const { return plainByLetter[static_cast<unsigned char>(piece)][from]; }
  Move* const (*captureRow(char piece, int from) const)[5] {
    return capturesByLetter[static_cast<unsigned char>(piece)][from];
  }
  int victimSlot(bool moverWhite, char victim) const { return enemySlot[moverWhite][static_cast<unsigned char>(victim)]; }
  Move* getEnPassant(bool white, int ocol, int dcol) const {
    return white ? wEnPassant[ocol - 2][dcol - 2] : bEnPassant[ocol - 2][dcol - 2];
  }
  Move* getCastle(bool white, bool kingside) const {
    return white ? (kingside ? wsc : wlc) : (kingside ? bsc : blc);
  }
  // The Chess960 castling of the king on column kingCol with the rook on
  // rookCol (columns 2..9 of the back rank; short when the rook stands on
  // the king's right); null for kingCol == rookCol.
  Move* getCastle960(bool white, int kingCol, int rookCol) const {
    return castles960[white ? 0 : 1][kingCol - 2][rookCol - 2];
  }

  // Capture slot of a letter of either case, -1 for anything else (king included).
  [[nodiscard]] static int captureSlot(char c);
  // Promotion slot of a letter of either case, -1 for anything else.
  [[nodiscard]] static int promotionSlot(char c);

  // --- the tables ---
  Plain wqmoves, bqmoves, wrmoves, brmoves, wnmoves, bnmoves, wbmoves, bbmoves, wkmoves, bkmoves;
  Captures wqcmoves, bqcmoves, wrcmoves, brcmoves, wncmoves, bncmoves, wbcmoves, bbcmoves, wkcmoves, bkcmoves;
  Move* wNormalPawnMoves[8][10] = {};
  Move* bNormalPawnMoves[9][10] = {};
  Move* wDoubleAdvancePawnMoves[10] = {};
  Move* bDoubleAdvancePawnMoves[10] = {};
  Captures wpcmoves, bpcmoves;
  Move* wPromotions[8][8][5][4] = {};
  Move* bPromotions[8][8][5][4] = {};
  Move* wEnPassant[8][8] = {};
  Move* bEnPassant[8][8] = {};
  Move* wsc = nullptr;
  Move* wlc = nullptr;
  Move* bsc = nullptr;
  Move* blc = nullptr;
  // [White 0, Black 1][king file][rook file]; Move::chess960 set on each.
  Move* castles960[2][8][8] = {};

  // Every move made or read, in creation order (stable addresses).
  [[nodiscard]] const std::deque<Move>& allMoves() const { return storage; }
  // The move numbered `id` (Move::id) in this table.
  [[nodiscard]] Move* byId(uint16_t id) { return &storage[id]; }
  // Every move numbered; ids are 16 bits (and the shared table stores id + 1).
  static constexpr std::size_t MAX_MOVES_STORED = 65535;

  // Reads one move-table file into the matching arrays. Returns false (after
  // printing the error line) when the file is missing, short or malformed, or
  // when its records do not fill every cell of the piece exactly once; a
  // refused file leaves none of its moves in the arrays.
  bool loadFile(const std::string& dir, int fileIndex);
  // The same from an open stream; `path` names it in the messages.
  bool loadStream(std::istream& in, const std::string& path, int fileIndex);

  // True when every one of the ten files was read whole; the engine and the
  // tools refuse to play or count with moves missing.
  [[nodiscard]] bool allTablesRead() const { return filesRead == FILE_COUNT; }
  // The directory the files were read from.
  [[nodiscard]] const std::string& directory() const { return tableDir; }
  static constexpr int FILE_COUNT = 10;

 private:
  Move* reportBadMove(int orow, int ocol, int drow, int dcol, char piece, char capture) const;
  // Allocates the empty tables and the lookups over them.
  void wireTables();
  // Per moving letter, the two tables getMove reads (null for pawns and non-letters).
  Move* (*plainByLetter[128])[64] = {};
  Move* (*capturesByLetter[128])[64][5] = {};
  // [mover is white][captured letter] -> capture slot, -1 when not an enemy piece.
  int8_t enemySlot[2][128];

  // Keeps a copy of `m` as the next move and gives it the next number; null
  // when the numbers are used up.
  Move* store(const Move& m);
  // A computed move, stored; the computed moves always fit.
  Move* make(int orow, int ocol, int drow, int dcol, char piece, char capture, char promotion,
             bool enpassant, bool promote, bool castle);
  void buildComputedMoves();
  // The Chess960 castlings, numbered after every other move so that the
  // numbers of those stay what they were.
  void buildChess960Castlings();

  std::deque<Move> storage;
  std::string tableDir;
  int filesRead = 0;
};

}  // namespace orv
