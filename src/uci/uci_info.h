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
// `board` (the root position, left as found) and must end in mate; when
// the table lost the line's end, the iteration depth bounds the distance.
[[nodiscard]] std::string uciScore(float score, std::span<Move* const> pv, int depth, Chessboard& board);

class UciInfo : public SearchListener {
 public:
  // The board the engine searches: the reports arrive while it holds the root.
  explicit UciInfo(Chessboard& board) : board_(board) {}

  // Before every search: currmove lines start one second into it.
  void startSearch();

  void iteration(const IterationReport& r) override;
  void rootLead(const RootLeadReport& r) override;
  void bookMove(const Move& move, float weight) override;
  void rootMove(int depth, const Move& move, int index, int count) override;

  static constexpr int64_t CURRMOVE_INTERVAL_MS = 1000;

 private:
  Chessboard& board_;
  Timer watch_;
  int64_t nextCurrmoveMs_ = CURRMOVE_INTERVAL_MS;
};

}  // namespace orv
