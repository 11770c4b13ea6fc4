#pragma once
// The UCI "info" lines: the search's protocol-neutral reports written in
// UCI form.
#include <cstdint>
#include <span>
#include <string>

#include "board/chessboard.h"
#include "search/search_report.h"
#include "search/timer.h"

namespace orv {

// "cp N" (centipawns from the side to move) or "mate N" (moves; negative
// when the side to move is mated). A mate is +-INFINITE with no distance,
// so its distance comes from the line that proves it: `pv` is played on
// `board` (the root position, left as found) and must end in mate. When it
// does not (the table lost the line's end, or the line goes round a
// repetition), the distance is unknown and the score is the bound
// "cp 32000 lowerbound" ("cp -32000 upperbound" when mated).
[[nodiscard]] std::string uciScore(float score, std::span<Move* const> pv, Chessboard& board);
// Plies of `pv` that may be shown: up to its first empty entry, its first
// move that is not legal where it stands, or the first move that brings
// back a position met before on the line (the root included).
[[nodiscard]] int showablePlies(std::span<Move* const> pv, Chessboard& board);

class UciInfo : public SearchListener {
 public:
  // The board the engine searches: the reports arrive while it holds the root.
  explicit UciInfo(Chessboard& board) : board_(board) {}

  // Before every search: currmove lines start one second into it, and with
  // `lines` above 1 (MultiPV) only whole ranked lines are reported, each
  // naming its place: a root move's lead inside an iteration is not.
  void startSearch(int lines);

  void iteration(const IterationReport& r) override;
  void rootLead(const RootLeadReport& r) override;
  void bookMove(const Move& move, float weight) override;
  void rootMove(int depth, const Move& move, int index, int count) override;

  static constexpr int64_t CURRMOVE_INTERVAL_MS = 1000;

 private:
  Chessboard& board_;
  Timer watch_;
  int64_t nextCurrmoveMs_ = CURRMOVE_INTERVAL_MS;
  int lines_ = 1;
};

}  // namespace orv
