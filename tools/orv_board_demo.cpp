// Until the protocol front end exists, the engine binary builds the board
// (reading the move tables from the working directory) and prints it.
#include "board/chessboard.h"
#include "util/output.h"

int main() {
  orv::Chessboard board;
  orv::printLine(board.toString());
  return 0;
}
