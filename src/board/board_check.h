#pragma once
// The board's self-check: everything the make and take-back keep up to date
// incrementally (attack maps, slider-ray map, position key, material, king
// squares, castling flags, history lengths), rebuilt from the grid alone by
// code that shares nothing with the incremental paths, and compared.
//
// Debug builds run it after doMove and undoMove (see checkBoardInDebug); the
// fuzz targets and the tests call boardInconsistency directly. Release
// builds (NDEBUG) compile the debug hook out, so the search there is the
// same code with or without it.
#include <cstdint>

#include "board/chessboard.h"

namespace orv {

// Attack counts of one colour as the board's maps define them: a pawn its two
// forward diagonal squares, a knight or king its targets, a bishop, rook or
// queen every square along each of its rays up to and including the first
// piece. Only playing squares are counted; the frame stays zero.
void attacksFromGrid(const char grid[12][12], bool white, int32_t out[12][12]);

// The slider-ray map of a grid: bit d of a square is set when the ray of a
// bishop, rook or queen along QUEEN_RAYS[d] reaches it.
void sliderRaysFromGrid(const char grid[12][12], uint8_t out[12][12]);

// The first part of the board's state that disagrees with a rebuild from its
// grid, as a short phrase ("white attack map", "position key", ...), or
// nullptr when everything agrees. The position key is compared only while
// `hash` is on (the legality test makes moves without keys). Whether the
// side that just moved left its king in check is not asked: the full
// legality test makes such moves on purpose.
[[nodiscard]] const char* boardInconsistency(const Chessboard& cb);

// A debug build checks one make or take-back in CHECK_INTERVAL, counted per
// thread (see board_check.cpp for the cost that sets it).
inline constexpr int64_t CHECK_INTERVAL = 1;

#ifdef NDEBUG
inline void checkBoardInDebug(const Chessboard&, const char*) {}
#else
// Runs boardInconsistency (once in CHECK_INTERVAL calls) and on a fault prints it with
// the line and the diagram to stderr and stops the program by assert.
// Changes nothing the engine reads.
void checkBoardInDebug(const Chessboard& cb, const char* after);
#endif

}  // namespace orv
