// Polyglot books: the reader accepts exactly the whole, key-sorted record
// arrays and keeps every record; a record's move becomes a legal board move
// or nothing; converting the book walks back to the start position and gives
// an Orv book that round-trips and whose hits are legal moves.
//
// Input: the Polyglot file's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/move_text.h"
#include "book/polyglot.h"
#include "book/polyglot_convert.h"
#include "book_oracles.h"

namespace {

using orv::Chessboard;
using orv::Move;
namespace polyglot = orv::polyglot;

uint64_t bigEndian(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// Published keys of the format's own examples, once per process: the start
// position, 1.e4, 1.e4 d5, 1.e4 d5 2.e5, 1.e4 d5 2.e5 f5 (en passant possible).
void checkPublishedKeys(Chessboard& cb) {
  static bool done = false;
  if (done) return;
  done = true;
  cb.reset();
  const char* moves[] = {"e2e4", "d7d5", "e4e5", "f7f5"};
  const uint64_t keys[] = {0x463b96181691fc9cULL, 0x823c9b50fd114196ULL, 0x0756b94461c50fb0ULL,
                           0x662fafb965db29d4ULL, 0x22a48b5a8e47ff78ULL};
  ORV_FUZZ_CHECK(polyglot::key(cb) == keys[0], "Polyglot key of the start position", &cb);
  for (int i = 0; i < 4; ++i) {
    Move* played = nullptr;
    for (Move* m : cb.legalMoves())
      if (orv::coordinateText(*m) == moves[i]) played = m;
    ORV_FUZZ_CHECK(played != nullptr && cb.doMove(played), std::string("cannot play ") + moves[i], &cb);
    ORV_FUZZ_CHECK(polyglot::key(cb) == keys[i + 1], std::string("Polyglot key after ") + moves[i], &cb);
  }
  cb.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Chessboard& cb = orv::fuzz::sharedBoard();
  checkPublishedKeys(cb);
  const std::vector<uint8_t> bytes(data, data + size);

  // What the reader must decide, read here independently.
  std::vector<polyglot::Entry> records;
  bool sorted = size % polyglot::RECORD_SIZE == 0;
  for (size_t at = 0; sorted && at < size; at += polyglot::RECORD_SIZE) {
    polyglot::Entry e;
    e.key = bigEndian(data + at, 8);
    e.move = static_cast<uint16_t>(bigEndian(data + at + 8, 2));
    e.weight = static_cast<uint16_t>(bigEndian(data + at + 10, 2));
    e.learn = static_cast<uint32_t>(bigEndian(data + at + 12, 4));
    if (!records.empty() && e.key < records.back().key) sorted = false;
    records.push_back(e);
  }
  polyglot::PolyglotBook book;
  std::string error;
  const bool ok = book.loadBytes(bytes, error);
  ORV_FUZZ_CHECK(ok == sorted, ok ? "a broken Polyglot image was accepted" : "a sound Polyglot image was refused: " + error, nullptr);
  if (!ok) {
    ORV_FUZZ_CHECK(!error.empty() && book.size() == 0, "a refused Polyglot image left records or no reason", nullptr);
    return 0;
  }
  ORV_FUZZ_CHECK(book.size() == records.size(), "the Polyglot reader lost records", nullptr);
  ORV_FUZZ_CHECK(polyglot::encode(records) == bytes, "Polyglot records do not encode back to the image", nullptr);
  for (size_t i = 0; i < records.size();) {
    size_t j = i;
    while (j < records.size() && records[j].key == records[i].key) ++j;
    const auto found = book.find(records[i].key);
    ORV_FUZZ_CHECK(found.size() == j - i, "find() returns another number of records for a key", nullptr);
    for (size_t k = 0; k < found.size(); ++k)
      ORV_FUZZ_CHECK(found[k].move == records[i + k].move && found[k].weight == records[i + k].weight,
                     "find() returns other records or another order", nullptr);
    i = j;
  }

  // Every move code against the start position: nothing, or a legal move on
  // the coded squares.
  cb.reset();
  Move* legal[Chessboard::MOVE_LIST_SIZE];
  const int n = cb.legalMoves(legal);
  for (size_t i = 0; i < records.size() && i < 64; ++i) {
    const Move* m = polyglot::findBoardMove(cb.board, records[i].move, legal, n);
    if (m == nullptr) continue;
    bool isLegal = false;
    for (int k = 0; k < n; ++k) isLegal = isLegal || legal[k] == m;
    ORV_FUZZ_CHECK(isLegal, "findBoardMove returned a move that is not in the list", &cb);
    const polyglot::MoveCode code = polyglot::decodeMove(records[i].move);
    ORV_FUZZ_CHECK(m->orow == code.orow && m->ocol == code.ocol && m->drow == code.drow &&
                       (m->dcol == code.dcol || m->castle),
                   "findBoardMove returned a move on other squares", &cb);
  }

  // Converting walks the book's moves and comes back to the start position.
  const orv::fuzz::Snapshot start = orv::fuzz::snapshot(cb);
  polyglot::ConvertStats stats;
  const std::vector<orv::bookfile::Position> positions = polyglot::convert(book, cb, stats, orv::Book::LAST_MOVENR);
  const std::string changed = orv::fuzz::difference(start, orv::fuzz::snapshot(cb));
  ORV_FUZZ_CHECK(changed.empty(), "converting the book did not restore the " + changed, &cb);
  int moves = 0;
  for (const auto& p : positions) moves += static_cast<int>(p.moves.size());
  ORV_FUZZ_CHECK(stats.positionsStored == static_cast<int>(positions.size()) && stats.movesStored == moves,
                 "the conversion's counts disagree with its positions", &cb);
  const std::vector<uint8_t> image = orv::bookfile::encode(positions);
  std::vector<orv::bookfile::Position> decoded;
  ORV_FUZZ_CHECK(orv::fuzz::checkOrvImage(image, decoded), "a converted book does not decode", &cb);
  orv::fuzz::probeAround(image, positions.size(), cb, static_cast<uint32_t>(size));
  orv::fuzz::checkConsistent(cb, "after the Polyglot book");
  return 0;
}
