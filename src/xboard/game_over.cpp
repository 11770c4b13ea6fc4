#include "xboard/game_over.h"

#include "util/output.h"

namespace orv {

bool gameOver(Chessboard& cb) {
  const int mate = cb.checkMate();
  if (mate == 1) {
    printLine(cb.wturn ? "0-1 {Black mates}" : "1-0 {White mates}");
    return true;
  }
  if (mate == 2) {
    printLine("1/2-1/2 {Stalemate}");
    return true;
  }
  if (cb.isDrawByRepetition()) {
    printLine("1/2-1/2 {Draw by repetition}");
    return true;
  }
  // Only dead positions are claimed: the GUI checks the claim, and endings
  // such as two knights against a king are not drawn by rule.
  if (cb.noMatePossible()) {
    printLine("1/2-1/2 {Draw. Insufficient material}");
    return true;
  }
  if (cb.isDrawByFiftyMoves()) {
    printLine("1/2-1/2 {Draw. 50-moves rule}");
    return true;
  }
  return false;
}

}  // namespace orv
