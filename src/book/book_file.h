#pragma once
// The byte layout of Orv's opening-book file ("./book64d104.bin").
//
//   offset  size  field
//   0       8     magic "ORVBOOK1"
//   8       4     format version, little endian (1)
//   12      4     position count P, little endian
//   16      4     move count M (all positions together), little endian
//   20      ...   P position records, one after the other
//
// Position record: the position key (8 bytes, little endian, two's
// complement; the board's own key of piece placement and side to move), the
// number n of its moves (2 bytes, little endian, 0..MAX_MOVES), then n move
// records in the order the weighted draw walks them. Keys are unique.
//
// Move record (12 bytes): orow, ocol, drow, dcol (each 2..9), piece letter,
// captured letter ('.' for none), promotion letter, flags (bit 0 en passant,
// bit 1 promotion, bit 2 castling, other bits 0), then the weight as an
// IEEE-754 single (4 bytes, little endian), finite and 0..MAX_WEIGHT.
//
// So the file is exactly 20 + 10 P + 12 M bytes. A record is accepted only
// when it describes a move the board itself has: letters and flags as the
// move tables make them, and a geometry the piece can really travel. Anything
// else rejects the whole file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/move.h"

namespace orv::bookfile {

inline constexpr char MAGIC[8] = {'O', 'R', 'V', 'B', 'O', 'O', 'K', '1'};
inline constexpr uint32_t VERSION = 1;
inline constexpr std::size_t HEADER_SIZE = 20;
inline constexpr std::size_t POSITION_HEADER_SIZE = 10;
inline constexpr std::size_t MOVE_RECORD_SIZE = 12;
// More moves than any chess position has (218) cannot be a real list.
inline constexpr int MAX_MOVES = 218;
inline constexpr float MAX_WEIGHT = 65535.0f;
// A book holds some hundred thousand positions; refuse anything far bigger
// before reading it.
inline constexpr std::size_t MAX_FILE_BYTES = std::size_t{64} << 20;

inline constexpr uint8_t FLAG_EN_PASSANT = 1;
inline constexpr uint8_t FLAG_PROMOTION = 2;
inline constexpr uint8_t FLAG_CASTLING = 4;

// One position: its key and its moves, each move's `score` being its weight.
struct Position {
  int64_t key = 0;
  std::vector<Move> moves;
};

// Is this a move the board's move tables hold (any position)?
[[nodiscard]] bool isBoardMove(const Move& m);

// The file image of a book. Every move must pass isBoardMove and every
// weight lie in 0..MAX_WEIGHT, or the image would not read back.
[[nodiscard]] std::vector<uint8_t> encode(const std::vector<Position>& positions);

// Checks the whole image and only then builds the positions. On failure
// returns false, leaves `out` empty and describes the fault in `error`.
bool decode(const uint8_t* bytes, std::size_t size, std::vector<Position>& out, std::string& error);

// Whole-file helpers; false with a description on failure. readFile refuses
// files larger than maxBytes before allocating.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
              std::size_t maxBytes = MAX_FILE_BYTES);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace orv::bookfile
