#pragma once
// HelperPool: the helper threads of a Lazy SMP search, owned by the engine.
//
// A helper is a worker: its own board (built in memory from the main
// board's move table: same move numbers, its own move records, so making
// helpers reads no file) and the playing search's per-thread state. For
// each search the engine hands every worker the same HelperTask (one copy
// of the limits, the shared table) and the pool runs the workers on their
// threads until the main thread stops them. The main thread alone chooses
// the move, reports and keeps the clock. The pool knows no search: the
// engine makes the workers.
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "search/search_limits.h"
#include "search/settings.h"

namespace orv {

class Chessboard;
class SearchTable;
class StrongTable;

// What every helper of one search is given at its start.
struct HelperTask {
  SearchKind search = SearchKind::Classic;  // the search that plays
  const Chessboard* root = nullptr;         // the main thread's board at the root
  // The main thread's limits for a helper: no node limit (the main thread
  // keeps it), one line, nothing kept whole; the root moves are the root
  // board's and the classic search's depth is its last iteration. With
  // them come the weights, the ordering weights and the contempt in force.
  SearchLimits limits;
  // The main thread's settings (the classic search reads its switches there).
  const Settings* settings = nullptr;
  // The shared table of the search that plays.
  const SearchTable* classicTable = nullptr;
  StrongTable* strongTable = nullptr;
};

class HelperPool {
 public:
  // One helper thread's search state.
  class Worker {
   public:
    virtual ~Worker() = default;
    // On the main thread, before any helper runs: takes the task (copies
    // the root position) and clears the stop request and the posted count.
    virtual void prepare(const HelperTask& task) = 0;
    // The thread body: the prepared search, until requestStop().
    virtual void search() = 0;
    virtual void requestStop() = 0;
    // Nodes posted so far in this search (relaxed: a count, ordered by nothing else).
    [[nodiscard]] virtual int64_t postedNodes() const = 0;
    // Points the worker at the main thread's classic table (its shared storage).
    virtual void attach(const SearchTable& table) = 0;
  };
  // Makes the worker of thread `threadNumber` (from 1).
  using WorkerMaker = std::function<std::unique_ptr<Worker>(int threadNumber)>;

  HelperPool();
  ~HelperPool();
  HelperPool(const HelperPool&) = delete;
  HelperPool& operator=(const HelperPool&) = delete;

  // A helper's settings: the main engine's, whole, with the helper's own
  // overrides (no book, no output, a table of its own of one bucket: it
  // searches in the shared one).
  [[nodiscard]] static Settings settingsFor(const Settings& main);
  static void applyOverrides(Settings& s);

  // Makes the pool `n` workers, new ones from `make`. False, with the pool
  // as it was, when the memory for them cannot be had. Between searches only.
  bool resize(int n, const WorkerMaker& make);
  [[nodiscard]] int size() const { return static_cast<int>(helpers.size()); }
  // Points every worker at the main thread's table (its shared storage).
  void attach(const SearchTable& table);

  // Starts every worker on its thread with a copy of `task`.
  void start(const HelperTask& task);
  // Asks every worker to stop and waits for it.
  void stop();
  // Nodes the workers have posted in the current search.
  [[nodiscard]] int64_t nodes() const;

 private:
  struct Helper {
    std::unique_ptr<Worker> worker;
    std::thread thread;
  };
  std::vector<std::unique_ptr<Helper>> helpers;
};

}  // namespace orv
