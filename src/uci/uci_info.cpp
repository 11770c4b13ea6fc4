#include "uci/uci_info.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "board/move_text.h"
#include "search/orv.h"
#include "search/thinking.h"
#include "util/output.h"

namespace orv {

namespace {

// True when playing the line's first `plies` moves on the board mates.
bool endsInMate(std::span<Move* const> pv, int plies, Chessboard& board) {
  int made = 0;
  for (; made < plies; ++made)
    if (!board.doMove(pv[made])) break;
  const bool mate = made == plies && board.checkMate() == 1;
  for (int j = 0; j < made; ++j) board.undoMove();
  return mate;
}

// The score when the search knows the mate's distance.
std::string knownMate(int moves) { return moves > 0 ? "mate " + std::to_string(moves) : "mate -" + std::to_string(-moves); }

}  // namespace

int showablePlies(std::span<Move* const> pv, Chessboard& board) {
  constexpr int MOST = 256;
  std::array<int64_t, MOST + 1> seen{};
  seen[0] = board.getHashKey();
  int made = 0;
  for (; made < static_cast<int>(pv.size()) && made < MOST && pv[made] != nullptr; ++made) {
    if (!board.doMove(pv[made])) break;
    const int64_t key = board.getHashKey();
    const auto end = seen.begin() + made + 1;
    if (std::find(seen.begin(), end, key) != end) {
      board.undoMove();
      break;
    }
    seen[static_cast<std::size_t>(made + 1)] = key;
  }
  for (int j = 0; j < made; ++j) board.undoMove();
  return made;
}

std::string uciScore(float score, std::span<Move* const> pv, Chessboard& board) {
  if (score != Orv::INFINITE && score != -Orv::INFINITE) return "cp " + std::to_string(scoreToCentipawns(score));
  const int plies = showablePlies(pv, board);
  if (plies == 0 || !endsInMate(pv, plies, board)) return score > 0 ? "cp 32000 lowerbound" : "cp -32000 upperbound";
  // Mating: the mover's moves are the odd plies of the line; mated: the
  // opponent's are the even ones.
  if (score > 0) return "mate " + std::to_string((plies + 1) / 2);
  return "mate -" + std::to_string(plies / 2);
}

void UciInfo::startSearch(int lines) {
  lines_ = lines;
  watch_.reset();
  nextCurrmoveMs_ = CURRMOVE_INTERVAL_MS;
}

void UciInfo::iteration(const IterationReport& r) {
  const int64_t ms = r.elapsedMs < 0 ? 0 : r.elapsedMs;
  const int64_t nps = ms > 0 ? r.nodes * 1000 / ms : r.nodes * 1000;
  std::string line = "info depth " + std::to_string(r.depth) + " seldepth " +
                     std::to_string(r.selDepth > r.depth ? r.selDepth : r.depth) +
                     (r.line > 0 ? " multipv " + std::to_string(r.line) : std::string()) + " score " +
                     (r.mateMoves != 0 ? knownMate(r.mateMoves)
                                      : uciScore(r.score, r.scoredLine.empty() ? r.pv : r.scoredLine, board_)) +
                     " nodes " + std::to_string(r.nodes) + " nps " +
                     std::to_string(nps) + " time " + std::to_string(ms) + " hashfull " +
                     std::to_string(r.hashfull);
  const std::span<Move* const> pv = r.scoredLine.empty() ? r.pv : r.scoredLine;
  const int plies = showablePlies(pv, board_);
  if (plies > 0) {
    line += " pv";
    for (int i = 0; i < plies; ++i) line += " " + coordinateText(*pv[i]);
  }
  printLine(line);
}

void UciInfo::rootLead(const RootLeadReport& r) {
  // A lead inside one ranked line's search would read as line 1.
  if (lines_ > 1) return;
  const float score = board_.wturn ? r.whiteScore : -r.whiteScore;
  // The move is the only part of its line known yet.
  Move* const pv[1] = {const_cast<Move*>(r.move)};
  printLine("info depth " + std::to_string(r.depth) + " score " +
            (r.mateMoves != 0 ? knownMate(r.mateMoves) : uciScore(score, pv, board_)) +
            " nodes " + std::to_string(r.nodes) + " time " + std::to_string(r.elapsedMs) + " pv " +
            coordinateText(*r.move));
}

void UciInfo::bookMove(const Move& move, float weight) {
  char w[32];
  std::snprintf(w, sizeof w, "%g", static_cast<double>(weight));
  printLine("info string book move " + coordinateText(move) + " (weight " + w + ")");
}

void UciInfo::rootMove(int depth, const Move& move, int index, int count) {
  (void)count;
  const int64_t now = watch_.elapsed();
  if (now < nextCurrmoveMs_) return;
  nextCurrmoveMs_ = now + CURRMOVE_INTERVAL_MS;
  printLine("info depth " + std::to_string(depth) + " currmove " + coordinateText(move) + " currmovenumber " +
            std::to_string(index + 1));
}

}  // namespace orv
