#pragma once
// WBOrv: the protocol front end. Reads the GUI's lines, keeps the clocks and
// the turn token, plays the opponent's moves and runs one engine search on
// its own thread whenever the token says the engine is to move.
#include <cstdint>
#include <istream>
#include <string>

#include "board/chessboard.h"
#include "search/orv.h"
#include "search/timer.h"
#include "util/input_reader.h"

namespace orv {

class WBOrv {
 public:
  static constexpr const char* NAME = "Orv v1.06";
  static constexpr int SEARCH_DEPTH = 20;
  static constexpr int POLL_MS = 10;  // how often the backstop looks at done
  static constexpr int NO_SIDE = 6;  // program_turn while the engine plays neither side

  WBOrv(Orv& engine, Chessboard& board) : orv(engine), cb(board) {}

  // The command loop: prints the start line, then handles lines until "quit"
  // (returns 0) or the end of input (returns 1).
  int xboard(InputReader& keyb);
  // Turn token to the opponent's move, engine on the other side; new game.
  void init_xboard();

  enum class Outcome { Continue, Quit };
  // Handles one input line, including any search it starts.
  // A trailing carriage return (a CR LF line end) is not part of the line.
  Outcome handleLine(const std::string& line);

  // --- state ---
  Orv& orv;
  Chessboard& cb;
  Timer timer;               // the backstop stopwatch of each search
  std::string cmd;           // the line being handled
  int32_t SIDE = 0;          // turn token: whose move is expected next
  int32_t OSIDE = 1;
  int32_t program_turn = NO_SIDE;  // value of SIDE at which the engine moves
  int32_t availableTime = 0;       // engine's clock, ms
  int32_t opponentTime = 0;        // opponent's clock, ms
  int32_t moves = 0;               // moves per control, 0 = whole game
  int32_t base = 0;                // ms
  int32_t inc = 0;                 // ms
  bool ics = false;
  bool post = true;
  int32_t backstopMs = 0;          // the front-end limit of the latest search, ms

 private:
  void swapSides() { std::swap(SIDE, OSIDE); }
  // One engine move: search with the given backstop, then play and print.
  // False when no move could be played.
  bool computers_move(int32_t limitMs);
  void ownTurnSearch();
  void replySearch();
};

}  // namespace orv
