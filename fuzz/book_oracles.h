#pragma once
// Oracles shared by the two book targets: an image of Orv's book format that
// decodes must encode back to the same bytes, and a loaded book's hits must be
// the board's own legal moves.
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "book/book.h"
#include "book/book_file.h"
#include "fuzz_support.h"

namespace orv::fuzz {

// Decodes an image of Orv's format and checks what came out. True when the
// image was accepted.
inline bool checkOrvImage(const std::vector<uint8_t>& image, std::vector<bookfile::Position>& positions) {
  std::string error;
  const bool ok = bookfile::decode(image.data(), image.size(), positions, error);
  if (!ok) {
    ORV_FUZZ_CHECK(positions.empty(), "a refused book image left positions behind", nullptr);
    ORV_FUZZ_CHECK(!error.empty(), "a refused book image gives no reason", nullptr);
    return false;
  }
  size_t moves = 0;
  std::set<int64_t> keys;
  for (const bookfile::Position& p : positions) {
    ORV_FUZZ_CHECK(keys.insert(p.key).second, "an accepted book holds a key twice", nullptr);
    ORV_FUZZ_CHECK(p.moves.size() <= static_cast<size_t>(bookfile::MAX_MOVES), "an accepted list is too long", nullptr);
    for (const Move& m : p.moves) {
      ORV_FUZZ_CHECK(bookfile::isBoardMove(m), "an accepted book move is no board move: " + m.toString(), nullptr);
      ORV_FUZZ_CHECK(m.score >= 0.0f && m.score <= bookfile::MAX_WEIGHT, "an accepted weight is out of range", nullptr);
    }
    moves += p.moves.size();
  }
  ORV_FUZZ_CHECK(image.size() == bookfile::HEADER_SIZE + bookfile::POSITION_HEADER_SIZE * positions.size() +
                                     bookfile::MOVE_RECORD_SIZE * moves,
                 "an accepted image is not 20 + 10 P + 12 M bytes", nullptr);
  ORV_FUZZ_CHECK(bookfile::encode(positions) == image, "an accepted book image does not encode back to itself", nullptr);
  return true;
}

// Loads the image as the engine does (through a file) and probes the board's
// current position and every position one legal move away. Every hit must be
// one of the board's legal moves there, drawn from the book's own list for
// that key, and probing must leave the board as it was.
inline void probeAround(const std::vector<uint8_t>& image, size_t positionCount, Chessboard& cb, uint32_t seed) {
  const std::string path = scratchDir() + "/book.bin";
  writeFile(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  Book book;
  ORV_FUZZ_CHECK(book.load(path), "a book image that decodes does not load", &cb);
  ORV_FUZZ_CHECK(book.positions() == static_cast<int>(positionCount), "the loaded book counts other positions", &cb);
  std::mt19937 generator(seed);
  auto probeHere = [&] {
    const Snapshot before = snapshot(cb);
    const Book::Hit hit = book.probe(cb, generator);
    const std::string changed = difference(before, snapshot(cb));
    ORV_FUZZ_CHECK(changed.empty(), "probing the book changed the " + changed, &cb);
    if (!hit) return;
    bool legal = false;
    for (Move* m : cb.legalMoves()) legal = legal || m == hit.move;
    ORV_FUZZ_CHECK(legal, "a book hit is not a legal move here: " + hit.move->toString(), &cb);
    const Book::MoveList* list = book.find(cb.getHashKey());
    ORV_FUZZ_CHECK(list != nullptr, "a book hit for a key the book does not hold", &cb);
    bool listed = false;
    for (const Move* m : *list)
      listed = listed || (m->orow == hit.move->orow && m->ocol == hit.move->ocol && m->drow == hit.move->drow &&
                          m->dcol == hit.move->dcol && m->score == hit.weight);
    ORV_FUZZ_CHECK(listed, "a book hit that is not in the position's list: " + hit.move->toString(), &cb);
  };
  probeHere();
  for (Move* m : cb.legalMoves()) {
    if (!cb.doMove(m)) break;
    probeHere();
    cb.undoMove();
  }
}

}  // namespace orv::fuzz
