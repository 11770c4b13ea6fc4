#pragma once
// What the search tells the outside world while it thinks, free of any
// protocol: each front end turns these reports into its own lines.
//
// Every callback runs on the search thread. When one runs, the board holds
// the root position and stays untouched until the callback returns, so a
// listener may make and take back moves on it (to check a line, say).
#include <cstdint>
#include <span>

#include "board/move.h"

namespace orv {

// One completed iteration.
struct IterationReport {
  int depth = 0;            // the iteration depth
  int selDepth = 0;         // deepest ply index the search entered
  float whiteScore = 0.0f;  // pawns, White's point of view (+-INFINITE: a mate)
  float score = 0.0f;       // the same from the side to move's point of view
  int64_t nodes = 0;        // alpha-beta and quiescence nodes together
  int64_t elapsedMs = 0;
  int hashfull = 0;         // per mille of the table's entry pool in use
  // The principal variation read back from the table: depth entries, the
  // ones after the first empty entry empty too.
  std::span<Move* const> pv;
  // The line as UCI shows it: it starts with the move the score is for, each
  // move legal after the ones before it; a mate line goes on to the mate as
  // far as the table knows it (where the mated side has no table move, its
  // first legal move: every one of them loses). Ends at the first null.
  std::span<Move* const> scoredLine;
  // A mate's distance in moves (positive: the side to move mates) when the
  // search knows it; 0: no mate, or one of unknown distance.
  int mateMoves = 0;
  // 0: the single-line search. From 1: the place of this root line in a
  // ranked search's report of several lines (1 is the best; see Orv::multiPV).
  int line = 0;
};

// A root move other than the first took the lead during an iteration.
struct RootLeadReport {
  int depth = 0;
  float whiteScore = 0.0f;
  int64_t nodes = 0;
  int64_t elapsedMs = 0;
  const Move* move = nullptr;
  int position = 0;  // 1-based place in the root move list
  int count = 0;     // root moves in the list
  int mateMoves = 0; // as in IterationReport
};

class SearchListener {
 public:
  virtual ~SearchListener() = default;
  virtual void iteration(const IterationReport& report) = 0;
  virtual void rootLead(const RootLeadReport& report) = 0;
  // The search's answer comes from the opening book.
  virtual void bookMove(const Move& move, float weight) = 0;
  // The root is about to search root move `index` (from 0) of `count` at
  // `depth`; called often, so it must be cheap.
  virtual void rootMove(int depth, const Move& move, int index, int count) {
    (void)depth, (void)move, (void)index, (void)count;
  }
};

}  // namespace orv
