// Placeholder until the book reader lands: never holds a book.
#include "search/book.h"

#include "board/chessboard.h"
#include "util/output.h"

namespace orv {

struct Book::Data {};

Book::Book() = default;
Book::~Book() = default;

// Opens nothing: for any name it prints the progress text and the error, then returns false, in
// step with loaded().
bool Book::load(const std::string& file) {
  printPartial("reading bookfile: " + file + "...");
  printLine("ERROR: Could not read" + file);
  return false;
}

bool Book::loaded() const { return false; }

// Null for an empty list, otherwise the first entry; `draw` is not called, so the choice is the
// same each time.
Move* Book::chooseBookMove(const MoveList& list, const std::function<int(int)>& draw) {
  if (list.empty()) return nullptr;
  if (list.size() == 1) return list[0];
  (void)draw;
  return list[0];
}

Book::Hit Book::probe(Chessboard&, std::mt19937&) { return {}; }

std::string Book::bookLine(const Move& move, float weight) {
  return "1 1 1 1" + move.toString() + " (" + std::to_string(weight) + ")";
}

}  // namespace orv
