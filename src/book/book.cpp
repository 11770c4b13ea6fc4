// The opening book: read once, then probed at the start of each search in
// the first plies of a game.
#include "book/book.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "board/chessboard.h"
#include "book/book_file.h"
#include "util/output.h"

namespace orv {

struct Book::Data {
  std::vector<bookfile::Position> positions;  // owns the book's move records
  std::vector<MoveList> lists;                // one per position, pointing into `positions`
  Hashtable64<MoveList> table;
  int moveCount = 0;

  explicit Data(std::vector<bookfile::Position> read)
      : positions(std::move(read)), table(std::max<int>(static_cast<int>(positions.size()), 16)) {
    lists.reserve(positions.size());  // stable addresses for the table
    for (bookfile::Position& p : positions) {
      MoveList& list = lists.emplace_back();
      for (Move& m : p.moves) list.push_back(&m);
      moveCount += static_cast<int>(p.moves.size());
      table.put(p.key, &list);
    }
  }
};

Book::Book() = default;
Book::~Book() = default;

bool Book::load(const std::string& file) {
  data.reset();
  printPartial("reading bookfile: " + file + "...");
  std::vector<uint8_t> bytes;
  std::vector<bookfile::Position> positions;
  std::string error;
  if (!bookfile::readFile(file, bytes, error) ||
      !bookfile::decode(bytes.data(), bytes.size(), positions, error)) {
    printLine("ERROR: Could not read" + file);
    printError("opening book: " + error);
    return false;
  }
  data = std::make_unique<Data>(std::move(positions));
  printLine("done.");
  return true;
}

bool Book::loaded() const { return data != nullptr; }

const Book::MoveList* Book::find(int64_t key) const { return data ? data->table.get(key) : nullptr; }

int Book::positions() const { return data ? static_cast<int>(data->positions.size()) : 0; }

int Book::moves() const { return data ? data->moveCount : 0; }

namespace {

// One step of the running total: (int)((weight + 1) + sum), every operation
// in single precision. False when the result has no int value (NaN or out of
// range), which would make the conversion undefined.
bool addWeight(int sum, float weight, int& out) {
  const float next = (weight + 1.0f) + static_cast<float>(sum);
  if (!(next > -2147483648.0f && next < 2147483648.0f)) return false;
  out = static_cast<int>(next);
  return true;
}

}  // namespace

// Each move counts weight + 1, so a move of weight 0 can still be drawn. The
// first move whose running total is at least r wins, which gives the first
// move one chance more than its count and the last one chance fewer.
Move* Book::chooseBookMove(const MoveList& list, const std::function<int(int)>& draw) {
  if (list.empty()) return nullptr;
  if (list.size() == 1) return list[0];
  int sum = 0;
  for (const Move* m : list)
    if (!addWeight(sum, m->score, sum)) return nullptr;
  if (sum <= 0) return nullptr;  // nothing to draw from
  const int r = draw(sum);
  int total = 0;
  for (Move* m : list) {
    addWeight(total, m->score, total);
    if (total >= r) return m;
  }
  return nullptr;
}

Book::Hit Book::probe(Chessboard& cb, std::mt19937& generator) {
  if (!data || cb.movenr > LAST_MOVENR) return {};
  const MoveList* list = data->table.get(cb.getHashKey());
  if (!list) return {};
  const Move* drawn = chooseBookMove(*list, [&generator](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
  });
  if (!drawn) return {};
  // The key holds neither castling rights nor en passant, and keys can
  // collide: play the drawn move only if it is one of this position's legal
  // moves, and then as the board's own shared instance.
  for (Move* legal : cb.legalMoves()) {
    if (legal->orow != drawn->orow || legal->ocol != drawn->ocol || legal->drow != drawn->drow ||
        legal->dcol != drawn->dcol || legal->piece != drawn->piece || legal->castle != drawn->castle ||
        legal->promote != drawn->promote)
      continue;
    if (legal->promote && legal->promotion != drawn->promotion) continue;
    return Hit{legal, drawn->score};
  }
  return {};
}

std::string Book::bookLine(const Move& move, float weight) {
  // Shortest decimal that reads back as the same float, with at least one
  // digit after the point: 57 -> "57.0", 0.25 -> "0.25".
  char digits[64];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, weight, std::chars_format::fixed);
  std::string text = ec == std::errc() ? std::string(digits, end) : std::string("0");
  if (std::isfinite(weight) && text.find('.') == std::string::npos) text += ".0";
  return "1 1 1 1" + move.toString() + " (" + text + ")";
}

}  // namespace orv
