#pragma once
// The byte layout of the ten move-table files.
//
//   offset  size  field
//   0       8     magic "ORVMOVES"
//   8       4     format version, little endian (1)
//   12      4     record count, little endian
//   16      8*N   records
//
// Record (8 bytes): orow, ocol, drow, dcol (each 2..9), piece letter,
// captured letter ('.' for none), promotion letter (' '), flags (0).
// A record is accepted only if every field holds one of those values, the
// piece letter is the file's own, the captured letter is '.' or an enemy
// letter, and the piece can really travel from origin to destination on an
// empty board; anything else is not a Move and abandons the file. The
// records must hold every move of the piece exactly once (in any order): a
// repeated record, or one that leaves a move out, abandons the file too.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/move.h"

namespace orv::movefile {

inline constexpr char MAGIC[8] = {'O', 'R', 'V', 'M', 'O', 'V', 'E', 'S'};
inline constexpr uint32_t VERSION = 1;
inline constexpr int HEADER_SIZE = 16;
inline constexpr int RECORD_SIZE = 8;

struct FileSpec {
  const char* name;   // "wqmoves.bin"
  char piece;         // 'q'
  int records;        // 8400
};

// In loading order.
inline constexpr std::array<FileSpec, 10> FILES = {{
    {"wqmoves.bin", 'q', 8400}, {"bqmoves.bin", 'Q', 8400}, {"wrmoves.bin", 'r', 5152},
    {"brmoves.bin", 'R', 5152}, {"wnmoves.bin", 'n', 1964}, {"bnmoves.bin", 'N', 1964},
    {"wbmoves.bin", 'b', 3248}, {"wkmoves.bin", 'k', 2448}, {"bbmoves.bin", 'B', 3248},
    {"bkmoves.bin", 'K', 2448},
}};

// Can a piece of this letter (either case) go from one square to the other on an empty board?
[[nodiscard]] bool canTravel(char piece, int orow, int ocol, int drow, int dcol);

// Every record a file for `piece` holds, in the order the writer emits them.
[[nodiscard]] std::vector<Move> recordsFor(char piece);

// The whole file image (header and records) for one file.
[[nodiscard]] std::vector<uint8_t> encode(const FileSpec& spec);

// Decodes a record; false when a field is outside its allowed set.
[[nodiscard]] bool decodeRecord(const uint8_t* bytes, char filePiece, Move& out);

}  // namespace orv::movefile
