#pragma once
// What every fuzz target shares: the board built once per process, quiet
// output, a failure report that stops the run, and board oracles computed
// from the grid alone (not from the board's own incremental state).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_check.h"
#include "board/chessboard.h"

namespace orv::fuzz {

// The directory that holds the move tables the targets read (the build's run
// directory; ORV_FUZZ_RUN_DIR in the environment overrides it).
[[nodiscard]] std::string runDir();

// The one board of the process, built on first use from runDir(); left in the
// start position by every target that hands it back.
[[nodiscard]] Chessboard& sharedBoard();

// Protocol and error lines go nowhere (a session prints thousands of them).
void silenceOutput();

// A per-process scratch directory for files the readers must open by name.
[[nodiscard]] std::string scratchDir();
void writeFile(const std::string& path, std::string_view bytes);

// Reports the broken property with the board's diagram and ends the process
// by abort(), which both libFuzzer and the replay driver count as a failure.
[[noreturn]] void fail(const std::string& what, const Chessboard* board = nullptr);
#define ORV_FUZZ_CHECK(cond, what, board) \
  do {                                      \
    if (!(cond)) ::orv::fuzz::fail(std::string(what) + " [" #cond "]", board); \
  } while (0)

// --- oracles from the grid ---
// Is the king of this colour attacked by the other colour on this grid?
// (Counted by attacksFromGrid, the board self-check's rebuild.)
[[nodiscard]] bool kingAttacked(const char grid[12][12], bool whiteKing);

// Everything a take-back must restore, and what the next move reads.
struct Snapshot {
  char board[12][12];
  int32_t wmap[12][12], bmap[12][12];
  int32_t movenr, wkr, wkc, bkr, bkc;
  size_t moves, rights;
  const Move* lastMove;
  const CastleStatus* lastRights;
  int64_t key;
  float whiteMaterial, blackMaterial;
  bool wturn, wcs, wcl, bcs, bcl;
  bool operator==(const Snapshot&) const;
};
[[nodiscard]] Snapshot snapshot(const Chessboard& cb);
// Names the first field in which two snapshots differ ("" when equal).
[[nodiscard]] std::string difference(const Snapshot& a, const Snapshot& b);

// The board's self-check (boardInconsistency: key, attack and slider-ray
// maps, king squares, material, castling flags and history lengths against a
// rebuild from the grid), and the side that just moved not in check.
void checkConsistent(const Chessboard& cb, const std::string& where);

// The FEN-free start position (used to check that a refused set-up left it).
[[nodiscard]] bool isStartPosition(const Chessboard& cb);

// A FEN-like text for reports: the grid in FEN letters and the side to move.
[[nodiscard]] std::string gridText(const Chessboard& cb);

}  // namespace orv::fuzz
