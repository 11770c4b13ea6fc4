#pragma once
// Turning a Polyglot book into Orv's book: walk the book's own moves from the
// start position and store, under the board's key, every position the engine
// may look up.
#include <cstdint>
#include <functional>
#include <vector>

#include "book/book_file.h"
#include "book/polyglot.h"

namespace orv {
class Chessboard;
}

namespace orv::polyglot {

struct ConvertStats {
  int positionsWalked = 0;   // distinct Polyglot positions reached (movenr within the limit)
  int positionsInBook = 0;   // ... of them with records in the Polyglot book
  int positionsStored = 0;   // lists written (one per board key)
  int positionsMerged = 0;   // in the book, but their board key was already stored
  int movesStored = 0;
  int movesSkipped = 0;      // records the board does not find legal in their position
  int movesRepeated = 0;     // records naming a move the position already listed (kept once)
};

// Walks depth first from the board's current position through every book
// move, for positions with movenr up to `lastMovenr`. Each Polyglot record
// becomes the board's own legal move with weight = the record's weight, in
// file order. A board key reached again (another move order, or a position
// that differs only in castling rights or en passant) keeps its first list.
// The board is back in its starting position afterwards. `progress` is
// called every `progressEvery` walked positions.
[[nodiscard]] std::vector<bookfile::Position> convert(
    const PolyglotBook& book, Chessboard& cb, ConvertStats& stats, int lastMovenr,
    const std::function<void(const ConvertStats&)>& progress = {}, int progressEvery = 10000);

}  // namespace orv::polyglot
