/*
 * Gives the fuzz targets one long-lived board, scratch files and the checks they run on a board. A
 * target takes the board from sharedBoard, captures a snapshot, lets the engine work, then asks
 * difference what has changed; checkConsistent tests a single state by itself. A broken property
 * ends in fail, which prints the position through gridText and aborts. The board and the output
 * sink are function statics, built on first use and kept until the process ends.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "util/output.h"

#ifndef ORV_RUN_DIR
#define ORV_RUN_DIR "."
#endif

namespace orv::fuzz {

std::string runDir() {
  const char* dir = std::getenv("ORV_FUZZ_RUN_DIR");
  // A variable that is set but empty counts as unset, so the build's directory is used.
  return dir != nullptr && *dir != '\0' ? dir : ORV_RUN_DIR;
}

Chessboard& sharedBoard() {
  static Chessboard* board = [] {
    // Comes before the constructor, so that what it prints through the output functions is
    // swallowed too.
    silenceOutput();
    auto* b = new Chessboard(runDir());
    if (!b->movetable.allTablesRead()) {
      std::fprintf(stderr, "fuzz: the move tables in %s are incomplete; build the movetables target\n",
                   runDir().c_str());
      std::abort();
    }
    return b;
  }();
  return *board;
}

void silenceOutput() {
  // Never destroyed: the output functions may run until the process ends.
  static std::ostringstream* sink = new std::ostringstream;
  // Drops the text gathered so far; a repeated call keeps the same sink.
  sink->str("");
  setOutputStreams(sink, sink);
}

std::string scratchDir() {
  static const std::string dir = [] {
    // The process id keeps parallel fuzzing processes from overwriting each other's files.
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("orv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

void writeFile(const std::string& path, std::string_view bytes) {
  // Truncating matters because targets reuse a path: a shorter image must not keep the tail of a
  // longer one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write the scratch file " + path);
}

void fail(const std::string& what, const Chessboard* board) {
  std::fprintf(stderr, "\nFUZZ ORACLE FAILED: %s\n", what.c_str());
  if (board != nullptr) {
    std::fprintf(stderr, "position: %s, movenr %d\n", gridText(*board).c_str(), board->movenr);
    std::string line;
    for (const Move* m : board->movelist) line += m->toString() + ";";
    std::fprintf(stderr, "moves: %s\n", line.c_str());
  }
  std::fflush(stderr);
  std::abort();
}

bool kingAttacked(const char grid[12][12], bool whiteKing) {
  // White pieces are lower case on this grid, the reverse of FEN.
  const char king = whiteKing ? 'k' : 'K';
  int32_t attacks[12][12];
  attacksFromGrid(grid, !whiteKing, attacks);
  // The 8x8 board sits inside a two-square border, so a1 is [2][2] and h8 is [9][9]. A grid
  // without that king counts as not attacked.
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c)
      if (grid[r][c] == king) return attacks[r][c] != 0;
  return false;
}

bool Snapshot::operator==(const Snapshot& o) const { return difference(*this, o).empty(); }

Snapshot snapshot(const Chessboard& cb) {
  Snapshot s{};
  std::memcpy(s.board, cb.board, sizeof s.board);
  std::memcpy(s.wmap, cb.wthreats, sizeof s.wmap);
  std::memcpy(s.bmap, cb.bthreats, sizeof s.bmap);
  s.movenr = cb.movenr;
  s.wkr = cb.wkingrow;
  s.wkc = cb.wkingcol;
  s.bkr = cb.bkingrow;
  s.bkc = cb.bkingcol;
  s.moves = cb.movelist.size();
  s.rights = cb.castleStatus.size();
  // Histories are recorded as a length and the last pointer, so an equal move held in another
  // object counts as a change.
  s.lastMove = cb.movelist.empty() ? nullptr : cb.movelist.back();
  s.lastRights = cb.castleStatus.empty() ? nullptr : cb.castleStatus.back();
  s.key = cb.getHashKey();
  s.whiteMaterial = cb.whiteMaterial;
  s.blackMaterial = cb.blackMaterial;
  s.wturn = cb.wturn;
  s.wcs = cb.wcastleshort;
  s.wcl = cb.wcastlelong;
  s.bcs = cb.bcastleshort;
  s.bcl = cb.bcastlelong;
  return s;
}

// Stops at the first mismatch, so a bad take-back that spoils both grid and key is reported as
// "grid". Material is compared exactly, with no rounding tolerance.
std::string difference(const Snapshot& a, const Snapshot& b) {
  if (std::memcmp(a.board, b.board, sizeof a.board) != 0) return "grid";
  if (std::memcmp(a.wmap, b.wmap, sizeof a.wmap) != 0) return "white attack map";
  if (std::memcmp(a.bmap, b.bmap, sizeof a.bmap) != 0) return "black attack map";
  if (a.movenr != b.movenr) return "movenr";
  if (a.wkr != b.wkr || a.wkc != b.wkc) return "white king square";
  if (a.bkr != b.bkr || a.bkc != b.bkc) return "black king square";
  if (a.moves != b.moves || a.lastMove != b.lastMove) return "move list";
  if (a.rights != b.rights || a.lastRights != b.lastRights) return "castling history";
  if (a.key != b.key) return "position key";
  if (a.whiteMaterial != b.whiteMaterial || a.blackMaterial != b.blackMaterial) return "material";
  if (a.wturn != b.wturn) return "side to move";
  if (a.wcs != b.wcs || a.wcl != b.wcl || a.bcs != b.bcs || a.bcl != b.bcl) return "castling flags";
  return "";
}

void checkConsistent(const Chessboard& cb, const std::string& where) {
  // Between two calls the board keys every position it makes.
  ORV_FUZZ_CHECK(cb.hash, where + ": position keys switched off", &cb);
  const char* fault = boardInconsistency(cb);
  ORV_FUZZ_CHECK(fault == nullptr, where + ": board self-check: " + (fault ? fault : ""), &cb);
  // wturn is the side to move, so its negation picks the king of the side that has just moved.
  ORV_FUZZ_CHECK(!kingAttacked(cb.board, !cb.wturn), where + ": the side that just moved is in check", &cb);
}

bool isStartPosition(const Chessboard& cb) {
  // Row 0 here is rank 1, White's home rank, in the grid's lower-case letters.
  static const char* const ranks[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                       "........", "........", "PPPPPPPP", "RNBQKBNR"};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (cb.board[r + 2][c + 2] != ranks[r][c]) return false;
  return cb.wturn && cb.movenr == 1 && cb.movelist.empty() && cb.wcastleshort && cb.wcastlelong &&
         cb.bcastleshort && cb.bcastlelong;
}

std::string gridText(const Chessboard& cb) {
  std::string s;
  // FEN starts at rank 8, hence the downward loop. After e2e4, rank 4 is "....p...": four empties
  // are written before the pawn, its case is flipped, and the last three follow the loop, giving
  // "4P3".
  for (int r = 9; r >= 2; --r) {
    int empty = 0;
    for (int c = 2; c <= 9; ++c) {
      const char p = cb.board[r][c];
      if (p == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) s += static_cast<char>('0' + empty);
      empty = 0;
      s += p >= 'a' && p <= 'z' ? static_cast<char>(p - 'a' + 'A') : static_cast<char>(p - 'A' + 'a');
    }
    if (empty > 0) s += static_cast<char>('0' + empty);
    if (r > 2) s += '/';
  }
  s += cb.wturn ? " w" : " b";
  return s;
}

}  // namespace orv::fuzz
