#include "book/book_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "movetables/move_table_file.h"
#include "util/castling_squares.h"
#include "util/data_file.h"

namespace orv::bookfile {

namespace {

bool isWhite(char c) { return c >= 'a' && c <= 'z'; }
bool onBoard(int v) { return v >= 2 && v <= 9; }
bool isPieceLetter(char c) { return c != '\0' && std::strchr("kqrbnpKQRBNP", c) != nullptr; }
// A letter the move tables accept as captured by a piece of `moverWhite`'s colour.
bool isCaptureLetter(char c, bool moverWhite) {
  return c != '\0' && std::strchr(moverWhite ? "QRNBP" : "qrnbp", c) != nullptr;
}

bool isPawnMove(const Move& m, bool white) {
  const int dir = white ? 1 : -1;
  const int startRow = white ? 3 : 8;
  const int lastRow = white ? 9 : 2;
  if (m.promote) {
    // From the seventh rank onto the last, straight onto an empty square or
    // diagonally capturing a piece (never a pawn, never a king).
    if (m.orow != lastRow - dir || m.drow != lastRow) return false;
    if (!isCaptureLetter(m.promotion, !white) || m.promotion == (white ? 'p' : 'P')) return false;
    if (m.dcol == m.ocol) return m.capture == '.';
    return std::abs(m.dcol - m.ocol) == 1 && m.capture != '.' && m.capture != (white ? 'P' : 'p');
  }
  if (m.enpassant) {
    // Onto the sixth rank (third for Black), taking the pawn beside.
    return m.orow == (white ? 6 : 5) && m.drow == m.orow + dir && std::abs(m.dcol - m.ocol) == 1 &&
           m.capture == (white ? 'P' : 'p') && m.promotion == '.';
  }
  if (m.promotion != ' ' || m.drow == lastRow || m.orow == lastRow || m.orow == lastRow - 7 * dir)
    return false;
  if (m.dcol == m.ocol) {
    if (m.capture != '.') return false;
    return m.drow == m.orow + dir || (m.orow == startRow && m.drow == m.orow + 2 * dir);
  }
  return std::abs(m.dcol - m.ocol) == 1 && m.drow == m.orow + dir && m.capture != '.';
}

uint32_t readLittleEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t readLittleEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void writeLittleEndian(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Decodes one move record; false when it is not a move of the board's own.
bool decodeMove(const uint8_t* p, Move& out) {
  const uint8_t flags = p[7];
  if ((flags & ~(FLAG_EN_PASSANT | FLAG_PROMOTION | FLAG_CASTLING)) != 0) return false;
  Move m(p[0], p[1], p[2], p[3], static_cast<char>(p[4]), static_cast<char>(p[5]),
         static_cast<char>(p[6]), (flags & FLAG_EN_PASSANT) != 0, (flags & FLAG_PROMOTION) != 0,
         (flags & FLAG_CASTLING) != 0);
  float weight;
  const uint32_t bits = readLittleEndian(p + 8, 4);
  std::memcpy(&weight, &bits, sizeof weight);
  if (!std::isfinite(weight) || weight < 0.0f || weight > MAX_WEIGHT) return false;
  m.score = weight;
  if (!isBoardMove(m)) return false;
  out = m;
  return true;
}

}  // namespace

bool isBoardMove(const Move& m) {
  if (!onBoard(m.orow) || !onBoard(m.ocol) || !onBoard(m.drow) || !onBoard(m.dcol)) return false;
  if (m.orow == m.drow && m.ocol == m.dcol) return false;
  if (!isPieceLetter(m.piece)) return false;
  const bool white = isWhite(m.piece);
  if (m.capture != '.' && !isCaptureLetter(m.capture, white)) return false;
  if (int(m.enpassant) + int(m.promote) + int(m.castle) > 1) return false;

  const char type = static_cast<char>(white ? m.piece : m.piece - 'A' + 'a');
  if (m.castle) {
    // The book holds standard chess only.
    namespace cs = castling_squares;
    const int homeRow = white ? cs::WHITE_ROW : cs::BLACK_ROW;
    return type == 'k' && m.orow == homeRow && m.ocol == cs::STANDARD_KING_FROM && m.drow == homeRow &&
           (m.dcol == cs::SHORT_KING_TO || m.dcol == cs::LONG_KING_TO) && m.capture == '.' && m.promotion == ' ';
  }
  if (type == 'p') return isPawnMove(m, white);
  if (m.enpassant || m.promote || m.promotion != ' ') return false;
  // The move tables hold no piece capturing a pawn on the first or last rank.
  if ((m.capture == 'p' || m.capture == 'P') && (m.drow == 2 || m.drow == 9)) return false;
  return movefile::canTravel(m.piece, m.orow, m.ocol, m.drow, m.dcol);
}

std::vector<uint8_t> encode(const std::vector<Position>& positions) {
  std::size_t moves = 0;
  for (const Position& p : positions) moves += p.moves.size();
  std::vector<uint8_t> out;
  out.reserve(HEADER_SIZE + POSITION_HEADER_SIZE * positions.size() + MOVE_RECORD_SIZE * moves);
  for (char c : MAGIC) out.push_back(static_cast<uint8_t>(c));
  writeLittleEndian(out, VERSION, 4);
  writeLittleEndian(out, positions.size(), 4);
  writeLittleEndian(out, moves, 4);
  for (const Position& p : positions) {
    writeLittleEndian(out, static_cast<uint64_t>(p.key), 8);
    writeLittleEndian(out, p.moves.size(), 2);
    for (const Move& m : p.moves) {
      for (int v : {m.orow, m.ocol, m.drow, m.dcol}) out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(m.piece));
      out.push_back(static_cast<uint8_t>(m.capture));
      out.push_back(static_cast<uint8_t>(m.promotion));
      out.push_back(static_cast<uint8_t>((m.enpassant ? FLAG_EN_PASSANT : 0) |
                                         (m.promote ? FLAG_PROMOTION : 0) |
                                         (m.castle ? FLAG_CASTLING : 0)));
      uint32_t bits;
      std::memcpy(&bits, &m.score, sizeof bits);
      writeLittleEndian(out, bits, 4);
    }
  }
  return out;
}

bool decode(const uint8_t* bytes, std::size_t size, std::vector<Position>& out, std::string& error) {
  out.clear();
  if (size < HEADER_SIZE) {
    error = "file too short for a book header (" + std::to_string(size) + " bytes)";
    return false;
  }
  if (std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) {
    error = "not an Orv book file (wrong magic)";
    return false;
  }
  const uint32_t version = readLittleEndian(bytes + 8, 4);
  if (version != VERSION) {
    error = "book format version " + std::to_string(version) + ", expected " + std::to_string(VERSION);
    return false;
  }
  const uint64_t positions = readLittleEndian(bytes + 12, 4);
  const uint64_t moves = readLittleEndian(bytes + 16, 4);
  const uint64_t expected = HEADER_SIZE + POSITION_HEADER_SIZE * positions + MOVE_RECORD_SIZE * moves;
  if (expected != size) {
    error = "header counts " + std::to_string(positions) + " positions and " + std::to_string(moves) +
            " moves, which need " + std::to_string(expected) + " bytes; the file has " +
            std::to_string(size);
    return false;
  }

  // First pass: check every byte, allocate nothing.
  std::size_t offset = HEADER_SIZE;
  uint64_t movesSeen = 0;
  Move scratch(2, 2, 2, 2, '.', '.', ' ', false, false, false);
  for (uint64_t i = 0; i < positions; ++i) {
    if (size - offset < POSITION_HEADER_SIZE) {
      error = "position " + std::to_string(i) + " runs past the end of the file";
      return false;
    }
    const uint32_t n = readLittleEndian(bytes + offset + 8, 2);
    offset += POSITION_HEADER_SIZE;
    if (n > static_cast<uint32_t>(MAX_MOVES) || movesSeen + n > moves ||
        (size - offset) / MOVE_RECORD_SIZE < n) {
      error = "position " + std::to_string(i) + " claims " + std::to_string(n) + " moves";
      return false;
    }
    for (uint32_t j = 0; j < n; ++j, offset += MOVE_RECORD_SIZE) {
      if (!decodeMove(bytes + offset, scratch)) {
        error = "move " + std::to_string(j) + " of position " + std::to_string(i) +
                " is not a chess move of this board";
        return false;
      }
    }
    movesSeen += n;
  }
  if (movesSeen != moves || offset != size) {
    error = "the positions hold " + std::to_string(movesSeen) + " moves, the header says " +
            std::to_string(moves);
    return false;
  }

  // Second pass: build.
  std::vector<Position> built;
  built.reserve(positions);
  offset = HEADER_SIZE;
  for (uint64_t i = 0; i < positions; ++i) {
    Position& p = built.emplace_back();
    p.key = static_cast<int64_t>(readLittleEndian64(bytes + offset));
    const uint32_t n = readLittleEndian(bytes + offset + 8, 2);
    offset += POSITION_HEADER_SIZE;
    p.moves.reserve(n);
    for (uint32_t j = 0; j < n; ++j, offset += MOVE_RECORD_SIZE) {
      decodeMove(bytes + offset, scratch);
      p.moves.push_back(scratch);
    }
  }
  std::vector<int64_t> keys;
  keys.reserve(built.size());
  for (const Position& p : built) keys.push_back(p.key);
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
    error = "a position key occurs twice";
    return false;
  }
  out = std::move(built);
  return true;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, std::size_t maxBytes) {
  bytes.clear();
  // A directory opens as a stream on Linux and then reports a nonsense size.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + " is a directory, not a book file";
    return false;
  }
  // Nor is a named pipe, whose opening would wait for a writer.
  if (const DataFileKind kind = lookAtDataFile(path); kind == DataFileKind::NotRegular) {
    error = dataFileProblem(path, kind);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) {
    error = "cannot read " + path;
    return false;
  }
  if (static_cast<uint64_t>(size) > maxBytes) {
    error = path + " has " + std::to_string(size) + " bytes, more than a book can hold";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    bytes.clear();
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // Write beside the target and rename, so an interrupted run never leaves a
  // half-written book under the real name.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + temporary;
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temporary + " to " + path;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace orv::bookfile
