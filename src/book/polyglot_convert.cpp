/*
 * Explores a Polyglot book by playing its moves on the caller's board and collects move lists for
 * the positions found. walk() calls itself after each accepted move and then takes the move back,
 * so all levels share one board, one set of counters and one result list. The Polyglot key finds
 * records and stops repeated walks, while the board's key decides whether a list is stored.
 */
#include "book/polyglot_convert.h"

#include <unordered_map>
#include <unordered_set>

#include "board/chessboard.h"

namespace orv::polyglot {

namespace {

class Walker {
 public:
  Walker(const PolyglotBook& book, Chessboard& cb, ConvertStats& stats, int lastMovenr,
         const std::function<void(const ConvertStats&)>& progress, int progressEvery)
      : book(book), cb(cb), stats(stats), lastMovenr(lastMovenr), progress(progress),
        progressEvery(progressEvery > 0 ? progressEvery : 1) {}

  void walk() {
    if (cb.movenr > lastMovenr) return;
    const uint64_t pk = key(cb);
    // Recorded before the recursion, so a line that loops back stops here. The iterator is used
    // only before deeper walks, whose insertions could rehash the map.
    const auto [seen, first] = walkedAt.try_emplace(pk, cb.movenr);
    if (!first) {
      // Already walked from here; again only if reached earlier in the game,
      // where the remaining plies reach deeper.
      if (seen->second <= cb.movenr) return;
      // With a limit of 12, a position met at 10 and again at 6 is walked anew, but first is
      // false, so it is not counted or stored twice.
      seen->second = cb.movenr;
    } else {
      ++stats.positionsWalked;
      if (progress && stats.positionsWalked % progressEvery == 0) progress(stats);
    }
    const auto entries = book.find(pk);
    if (entries.empty()) return;

    Move* legal[256];
    const int count = cb.legalMoves(legal);
    Move* bookMoves[256];
    int found = 0;
    bookfile::Position position;
    position.key = cb.getHashKey();
    for (const Entry& e : entries) {
      Move* m = findBoardMove(cb.board, e.move, legal, count);
      if (!m) {
        if (first) ++stats.movesSkipped;
        continue;
      }
      bool repeated = false;
      for (int i = 0; i < found; ++i) repeated = repeated || bookMoves[i] == m;
      if (repeated) {
        if (first) ++stats.movesRepeated;
        continue;
      }
      bookMoves[found++] = m;  // distinct legal moves: at most 218
      // The weight goes into a copy, so the board's own move keeps its score.
      Move stored = *m;
      stored.score = static_cast<float>(e.weight);
      position.moves.push_back(stored);
    }
    if (first) {
      ++stats.positionsInBook;
      if (!position.moves.empty()) {
        if (storedKeys.insert(position.key).second) {
          ++stats.positionsStored;
          stats.movesStored += static_cast<int>(position.moves.size());
          positions.push_back(std::move(position));
        } else {
          ++stats.positionsMerged;
        }
      }
    }
    // Moves are followed even when the list was merged, because positions behind them may still be
    // new.
    for (int i = 0; i < found; ++i) {
      if (!cb.doMove(bookMoves[i])) continue;
      walk();
      cb.undoMove();
    }
  }

  std::vector<bookfile::Position> positions;

 private:
  const PolyglotBook& book;
  Chessboard& cb;
  ConvertStats& stats;
  const int lastMovenr;
  const std::function<void(const ConvertStats&)>& progress;
  const int progressEvery;
  std::unordered_map<uint64_t, int> walkedAt;  // Polyglot key -> lowest movenr walked from
  std::unordered_set<int64_t> storedKeys;
};

}  // namespace

std::vector<bookfile::Position> convert(const PolyglotBook& book, Chessboard& cb, ConvertStats& stats,
                                        int lastMovenr,
                                        const std::function<void(const ConvertStats&)>& progress,
                                        int progressEvery) {
  stats = ConvertStats{};
  Walker walker(book, cb, stats, lastMovenr, progress, progressEvery);
  walker.walk();
  // A member is not moved implicitly on return; std::move avoids copying every list.
  return std::move(walker.positions);
}

}  // namespace orv::polyglot
