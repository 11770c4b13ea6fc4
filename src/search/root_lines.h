#pragma once
// The root's moves and lines, the same for both searches: restrictRoot
// keeps the root moves a search is limited to, RootLines ranks several
// root lines (MultiPV). Each iteration searches line 1 over every allowed root move,
// then line k over the moves not yet ranked in this iteration; the lines
// are then put best first, ties in the order searched (a stable sort: the
// line searched first keeps the better place). How one line is searched,
// its window and what a cut search keeps, is the search's own.
#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "board/move.h"

namespace orv {

// Keeps, in their order, those of the `n` root moves in `moves` (their check
// flags in `checks` beside them) that are among `allowed`, and returns how
// many; a null follows the last one kept. When `allowed` is empty or names
// none of them, all n stay: a search always has a move to search.
inline int restrictRoot(Move** moves, bool* checks, int n, std::span<Move* const> allowed) {
  if (allowed.empty()) return n;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (std::find(allowed.begin(), allowed.end(), moves[i]) == allowed.end()) continue;
    checks[kept] = checks[i];
    moves[kept++] = moves[i];
  }
  if (kept == 0) return n;
  if (kept < n) moves[kept] = nullptr;
  return kept;
}

// Root lines ranked at most per iteration.
inline constexpr int MAX_ROOT_LINES = 64;

// What became of one line's search.
enum class LineSearch {
  Ranked,      // the line is ranked, the next one follows
  RankedLast,  // the line is ranked and the iteration ends with it
  Dropped      // the line does not count and the iteration ends
};

// `Line` has a `move` (the root move the line is for) and a `score` (side to
// move's view, higher is better) beside whatever the search keeps with it.
template <typename Line>
class RootLines {
 public:
  // One iteration's ranking of at most `wanted` lines: searchLine(k,
  // excluded, into) searches line k (from 0) with the root moves `excluded`
  // (those of the lines ranked before it) left out and fills `into`.
  // Returns the number of lines ranked, which are then best first.
  template <typename SearchLine>
  int rank(int wanted, SearchLine&& searchLine) {
    count = 0;
    for (int k = 0; k < wanted; ++k) {
      const LineSearch outcome = searchLine(k, std::span<Move* const>(moves.data(), count), lines[count]);
      if (outcome == LineSearch::Dropped) break;
      moves[count] = lines[count].move;
      ++count;
      if (outcome == LineSearch::RankedLast) break;
    }
    for (int k = 1; k < count; ++k)
      for (int j = k; j > 0 && lines[j].score > lines[j - 1].score; --j) std::swap(lines[j], lines[j - 1]);
    return count;
  }
  // Lines of the last ranking, best first.
  [[nodiscard]] int size() const { return count; }
  [[nodiscard]] const Line& operator[](int k) const { return lines[k]; }
  [[nodiscard]] std::span<const Line> ranked() const { return {lines.data(), static_cast<std::size_t>(count)}; }

 private:
  std::array<Line, MAX_ROOT_LINES> lines{};
  std::array<Move*, MAX_ROOT_LINES> moves{};  // the ranked lines' moves, in the order searched
  int count = 0;
};

}  // namespace orv
