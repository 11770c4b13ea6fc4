// The EPD reader: a line that parses writes back in a plain form that parses
// to the same record; every SAN text it names is nothing or one legal move;
// and in the position it sets up, the SAN of every legal move (written here,
// with the least disambiguation) reads back as that very move.
//
// Input: one EPD line (the first line of the input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/epd.h"
#include "fuzz_support.h"

namespace {

using orv::Chessboard;
using orv::Move;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string square(int row, int col) {
  return std::string(1, static_cast<char>('a' + col - 2)) + static_cast<char>('1' + row - 2);
}

// Standard algebraic notation of m among the legal moves.
std::string san(const Move& m, const std::vector<Move*>& legal) {
  if (m.castle) return m.dcol == 4 ? "O-O-O" : "O-O";
  const char piece = upper(m.piece);
  const bool capture = m.capture != '.';
  std::string s;
  if (piece == 'P') {
    if (capture) s += static_cast<char>('a' + m.ocol - 2), s += 'x';
    s += square(m.drow, m.dcol);
    if (m.promote) s += '=', s += upper(m.promotion);
    return s;
  }
  bool other = false, sameFile = false, sameRank = false;
  for (const Move* o : legal) {
    if (o == &m || o->castle || upper(o->piece) != piece || o->drow != m.drow || o->dcol != m.dcol) continue;
    if (o->orow == m.orow && o->ocol == m.ocol) continue;
    other = true;
    sameFile = sameFile || o->ocol == m.ocol;
    sameRank = sameRank || o->orow == m.orow;
  }
  s += piece;
  if (other) {
    if (!sameFile) s += static_cast<char>('a' + m.ocol - 2);
    else if (!sameRank) s += static_cast<char>('1' + m.orow - 2);
    else s += square(m.orow, m.ocol);
  }
  if (capture) s += 'x';
  s += square(m.drow, m.dcol);
  return s;
}

std::string fourFields(const std::string& fen) {
  // The record's FEN is the four fields plus " 0 1".
  return fen.size() > 4 ? fen.substr(0, fen.size() - 4) : fen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  std::string line(reinterpret_cast<const char*>(data), size);
  if (const size_t nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
  orv::EpdRecord rec;
  std::string error;
  if (!orv::parseEpdLine(line, rec, error)) return 0;
  ORV_FUZZ_CHECK(error.empty(), "a parsed line reports an error", nullptr);
  ORV_FUZZ_CHECK(rec.fen.size() > 4 && rec.fen.compare(rec.fen.size() - 4, 4, " 0 1") == 0, "the FEN does not end in 0 1", nullptr);
  ORV_FUZZ_CHECK(!rec.bm.empty() || !rec.am.empty(), "a record with neither bm nor am", nullptr);

  // Written back plainly, the record reads the same.
  std::string again = fourFields(rec.fen);
  if (!rec.bm.empty()) {
    again += " bm";
    for (const auto& s : rec.bm) again += " " + s;
    again += ";";
  }
  if (!rec.am.empty()) {
    again += " am";
    for (const auto& s : rec.am) again += " " + s;
    again += ";";
  }
  if (!rec.id.empty()) again += " id \"" + rec.id + "\";";
  orv::EpdRecord reread;
  ORV_FUZZ_CHECK(orv::parseEpdLine(again, reread, error), "the record written back does not parse: " + again, nullptr);
  ORV_FUZZ_CHECK(reread.fen == rec.fen && reread.bm == rec.bm && reread.am == rec.am && reread.id == rec.id,
                 "the record written back reads differently: " + again, nullptr);

  Chessboard& cb = orv::fuzz::sharedBoard();
  if (!cb.setPosition(rec.fen, &error)) {
    cb.reset();
    return 0;
  }
  const orv::fuzz::Snapshot before = orv::fuzz::snapshot(cb);
  const std::vector<Move*> legal = cb.legalMoves();
  const std::vector<bool> givesCheck(cb.listChecks.begin(), cb.listChecks.begin() + static_cast<long>(legal.size()));
  auto isLegal = [&](const Move* m) {
    for (const Move* l : legal)
      if (l == m) return true;
    return false;
  };
  for (const auto* list : {&rec.bm, &rec.am})
    for (const std::string& text : *list) {
      const Move* m = orv::findSanMove(cb, text);
      ORV_FUZZ_CHECK(m == nullptr || isLegal(m), "SAN " + text + " names a move that is not legal", &cb);
    }
  for (size_t i = 0; i < legal.size(); ++i) {
    Move* m = legal[i];
    const std::string text = san(*m, legal);
    const Move* found = orv::findSanMove(cb, text);
    ORV_FUZZ_CHECK(found == m, "SAN " + text + " of " + m->toString() + " reads back as " +
                                   (found ? found->toString() : std::string("nothing")), &cb);
    const Move* marked = orv::findSanMove(cb, text + (givesCheck[i] ? "+" : "!?"));
    ORV_FUZZ_CHECK(marked == m, "SAN " + text + " with a mark reads back as another move", &cb);
  }
  const std::string changed = orv::fuzz::difference(before, orv::fuzz::snapshot(cb));
  ORV_FUZZ_CHECK(changed.empty(), "reading SAN changed the " + changed, &cb);
  cb.reset();
  return 0;
}
