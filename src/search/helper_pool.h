#pragma once
// HelperPool: the helper threads of a Lazy SMP search, owned by the engine.
//
// A helper is a search engine of its own (own board, move lists, killers,
// history, pawn summary and evaluation cache) that searches the main
// thread's root over the shared transposition table until the main thread
// stops it. Its board is built in memory from the main board's move table
// (same move numbers, its own move records: the move ordering writes them),
// so making helpers reads no file. The main thread alone chooses the move,
// reports and keeps the clock.
#include <cstdint>
#include <memory>
#include <vector>

#include "search/settings.h"

namespace orv {

class Chessboard;
class MoveTable;
class Orv;
class SearchTable;

class HelperPool {
 public:
  HelperPool();
  ~HelperPool();
  HelperPool(const HelperPool&) = delete;
  HelperPool& operator=(const HelperPool&) = delete;

  // A helper's settings: the main engine's, whole, with the helper's own
  // overrides (no book, no output, a table of its own of one bucket: it
  // searches in the shared one).
  [[nodiscard]] static Settings settingsFor(const Settings& main);
  static void applyOverrides(Settings& s);

  // Makes the pool `n` helpers, new ones over copies of `moves`. False, with
  // the pool as it was, when the memory for them cannot be had. Between
  // searches only.
  bool resize(int n, const MoveTable& moves, const Settings& mainSettings);
  [[nodiscard]] int size() const { return static_cast<int>(helpers.size()); }
  // Points every helper at the main thread's table (its shared storage).
  void attach(const SearchTable& table);

  // Starts every helper on a copy of `main`'s root position and search
  // state (settings, weights, contempt, depth limit, root moves).
  void start(const Orv& main);
  // Asks every helper to stop and waits for it.
  void stop();
  // Nodes the helpers have posted in the current search.
  [[nodiscard]] int64_t nodes() const;

 private:
  struct Helper;
  std::vector<std::unique_ptr<Helper>> helpers;
};

}  // namespace orv
