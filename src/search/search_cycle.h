#pragma once
// SearchCycle: one engine search from request to move, the same for both
// front ends. start() hands the request to the engine in one place (`set`
// with the board and depth limit, `setTime` with the clocks, the other
// limits, the root moves, the book and thinking switches) and runs the
// engine's `run` on a new thread. The front end then looks at done() and at
// its own deadline, stops, joins, and takes checkedMove(): the engine's move
// when the board has it as a legal move allowed at the root, else the first
// such move.
//
// While a search runs its thread owns the engine and the board: the front
// end reads neither until join() has returned.
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "search/orv.h"
#include "search/time_manager.h"
#include "search/timer.h"

namespace orv {

// What one search may do.
struct SearchRequest {
  int depth = Orv::MAX_DEPTH;
  // The depth the caller asked for, at any size (the classic search's limit
  // above stays capped by its rows); none: no depth of its own.
  std::optional<int32_t> askedDepth;
  // The clocks, for the engine's budget and contempt schedule; none: the
  // search has no clock (analysis, a depth or node search, pondering).
  std::optional<ClockState> clock;
  // A fixed budget in ms that replaces the clock's; 0: none.
  int32_t moveTimeMs = 0;
  // Nodes at which the search ends, 0 for no limit; none: the limit the
  // engine already has stays (xboard has no command for one; tools that cut
  // searches by nodes set it on the engine).
  std::optional<int64_t> nodeLimit;
  // The only moves searched at the root, each legal in the position; empty:
  // every legal move.
  std::vector<Move*> rootMoves;
  // False: no book move in this search, whatever the settings say (an
  // analysis wants the engine's own view).
  bool bookAllowed = true;
  bool post = true;  // thinking output
  // The front end's own stop, in ms after the start; none: only the engine
  // itself or stop() ends the search.
  std::optional<int64_t> deadlineMs;
};

class SearchCycle {
 public:
  SearchCycle(Orv& engine, Chessboard& board) : orv(engine), cb(board) {}
  // A search still running is stopped and joined.
  ~SearchCycle() { join(); }
  SearchCycle(const SearchCycle&) = delete;
  SearchCycle& operator=(const SearchCycle&) = delete;

  // --- one search ---
  // Restarts the stopwatch, applies the request and starts the engine's
  // thread on the board's position. No search may be running.
  void start(const SearchRequest& request);
  [[nodiscard]] bool running() const { return thread_.joinable(); }
  // The engine has finished and holds its move.
  [[nodiscard]] bool done() const { return orv.done.load(); }
  [[nodiscard]] int64_t elapsedMs() const { return timer_.elapsed(); }
  // Moves the front end's stop of the running search (a ponder search
  // becomes timed at "ponderhit").
  void setDeadline(std::optional<int64_t> ms) { deadline_ = ms; }
  [[nodiscard]] std::optional<int64_t> deadlineMs() const { return deadline_; }
  [[nodiscard]] bool pastDeadline() const { return deadline_ && timer_.elapsed() >= *deadline_; }
  // Asks the engine to finish: it ends within Orv::STOP_POLL_NODES nodes
  // once depth 2 is done. The move is there after join().
  void stop() { orv.stop = true; }
  // Stops the search and waits for its thread to end, then gives the book
  // back to the settings. Nothing when no search runs.
  void join();
  // After join(): the engine's move if it is a legal move of the board
  // allowed at the root, else the first legal move allowed there; null when
  // there is none.
  [[nodiscard]] Move* checkedMove() const;

  // --- a refused position ---
  // The GUI's position is not the board's (its set-up or position command
  // was refused): until a position is accepted no search may answer, since
  // any move would be one of another position.
  void refusePosition(std::string why) {
    positionRefused_ = true;
    refusal_ = std::move(why);
  }
  void acceptPosition() {
    positionRefused_ = false;
    refusal_.clear();
  }
  [[nodiscard]] bool positionRefused() const { return positionRefused_; }
  // Why, as the user was told.
  [[nodiscard]] const std::string& refusal() const { return refusal_; }

 private:
  [[nodiscard]] bool allowedAtRoot(const Move* m) const;

  Orv& orv;
  Chessboard& cb;
  std::thread thread_;
  Timer timer_;                       // started with each search
  std::optional<int64_t> deadline_;
  std::vector<Move*> rootMoves_;      // the running (or last) search's
  bool restoreBook_ = false;          // the book was switched off for this search
  bool positionRefused_ = false;
  std::string refusal_;
};

}  // namespace orv
