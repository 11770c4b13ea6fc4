#pragma once
// WBOrv: the protocol front end. Reads the GUI's lines, keeps the clocks and
// the turn token, plays the opponent's moves and runs one search cycle
// whenever the token says the engine is to move.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/orv.h"
#include "search/search_cycle.h"
#include "util/input_reader.h"

namespace orv {

// The waiting line a search takes out of turn, if any. "?" (move now) is
// taken wherever it waits. "quit" ends the search at once when only lines
// that ask for no answer wait before it ("exit", "force", "result ...": a
// GUI closing); behind a move or a take-back it waits its turn, as a script
// piped in expects.
std::optional<size_t> lineTakenDuringSearch(const std::deque<std::string>& waiting);

// The waiting line, if any, that makes a search for a game move give way:
// the GUI has moved on ("new", "force", "analyze", "undo", "remove",
// "edit", "setboard ...", "result ...", "white", "black"), so the move
// would belong to a game or a turn that is no more. The search ends
// without its move, and the line is handled in its turn. A "?" or a
// "quit" before it keeps its own meaning.
std::optional<size_t> lineGivenWayTo(const std::deque<std::string>& waiting);

class WBOrv {
 public:
  static constexpr int POLL_MS = 10;  // how often the wait for a move looks at done and for "?"
  static constexpr int QUIT_AFTER_MS = 200;  // a search runs this long before a "quit" can end it
  static constexpr int NO_SIDE = 6;  // program_turn while the engine plays neither side
  // Until the GUI names a clock ("level", "st" or "time") every move is
  // searched for this long, as a player without a clock would expect; a
  // GUI that sends none (gnome-chess) otherwise got a two-ply move at once.
  // "sd" names a depth, not a clock: gnome-chess sends it alone.
  static constexpr int32_t DEFAULT_MOVE_MS = 5000;

  WBOrv(Orv& engine, Chessboard& board) : orv(engine), cb(board), cycle(engine, board) {}
  WBOrv(const WBOrv&) = delete;
  WBOrv& operator=(const WBOrv&) = delete;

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
  // Every search: the engine's moves and analysis. Its destruction stops an
  // analysis still running.
  SearchCycle cycle;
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
  int32_t secondsPerMove = 0;      // "st": a fixed time per move in s, 0 = the clocks decide
  // "level", "st" or "time" has arrived: from then on they decide the time
  // of a move, not DEFAULT_MOVE_MS (for the rest of the session).
  bool clockGiven = false;
  // "quit" arrived while the engine was thinking: the search was ended at
  // once (its move so far is played and printed); the loop ends.
  bool quitAsked = false;
  // A line the search gives way to (lineGivenWayTo) is waiting: the search
  // was ended and its move is not played.
  bool gaveWay = false;
  // The input had ended before the running search started: the lines behind
  // it are a script piped in, not a GUI's answers, and wait their turn.
  bool scriptBehindSearch = false;

  // Where lines come from while a search runs; null when lines arrive only
  // through handleLine (then nothing can interrupt a search).
  InputReader* keyb = nullptr;

  // --- position set-up and analysis ---
  bool editing = false;     // between "edit" and "."
  bool analyzing = false;   // between "analyze" and "exit"
  // The position the game started from: empty for the standard start,
  // otherwise the FEN of the last position set up in edit mode. The first
  // setupMoves entries of the board's move list belong to that set-up and are
  // never taken back.
  std::string setupFen;
  size_t setupMoves = 0;
  // After a set-up the board refused (cycle.positionRefused()) the GUI
  // shows a position Orv does not have. Until a playable one arrives ("new",
  // a set-up that is accepted) Orv neither moves nor takes moves; "go" and a
  // move it should answer bring the reason up again in a dialog.
  bool refusedWhiteToMove = true;  // the side to move on the GUI's board
  // "white" and "black" also name the side to move of a set-up that follows
  // before any move: xboard may send "black" before "edit" for a position
  // with Black to move instead of playing a dummy move first. 1 White,
  // 0 Black, -1 none; it lapses once the board's move count leaves namedAtPly.
  int namedSideToMove = -1;
  size_t namedAtPly = 0;

 private:
  void swapSides() { std::swap(SIDE, OSIDE); }
  Outcome handleCommand(const std::string& line);
  // Back to the standard start position; forgets any set-up.
  void resetBoard();
  // Takes back the last game move, if the game has one.
  void takeBack();

  // Tells the user in a dialog why Orv does not move.
  void tellRefusal() const;
  // A line while the position is refused: "go", a move, or anything else.
  void handleWithoutPosition(const std::string& line, const std::string& first);

  // Edit mode: one line between "edit" and ".".
  Outcome editLine(const std::string& line);
  // "." in edit mode: set up the edited board, or refuse it and keep the game.
  void leaveEditMode();
  // Sets the board up from `fen` (with its move counters when `fromGame`,
  // as "setboard" gives them), or refuses it: then Orv takes no side and
  // tells the user why. `whiteToMove` is the side to move the GUI shows.
  void setUpPosition(const std::string& fen, bool fromGame, bool whiteToMove);
  // The side to move of an edited board: the one "white"/"black" named at
  // this ply, else the board's (or the GUI's, after a refusal).
  [[nodiscard]] bool editWhiteToMove() const;
  // FEN of the edited board, with editWhiteToMove's side to move.
  [[nodiscard]] std::string editedFen() const;
  std::array<std::array<char, 8>, 8> editGrid{};  // [rank][file], FEN letters, '.' empty
  bool editWhite = true;                           // colour of the pieces being placed

  // Analysis: one search with no clock and no book. Lines that change the
  // board stop it first; it starts again on the new position.
  void startAnalysis();

  // Waits up to `ms` for a "?" (move now) or a "quit" (which sets
  // quitAsked) sent while the engine thinks, taking it out of turn, or for
  // a line the search gives way to (which sets gaveWay and stays waiting);
  // sleeps instead when there is no reader or the lines waiting are a
  // script (scriptBehindSearch). True also once the input has ended after
  // the search began: the GUI is gone, nobody can stop the search any
  // more, and it may have no end of its own; the lines still waiting follow
  // the move.
  bool moveNowWithin(int ms);
  // One engine move: search with the given front-end limit (ms), then play
  // and print. False when no move could be played.
  bool computers_move(int32_t limitMs);
  void ownTurnSearch();
  void replySearch();
};

}  // namespace orv
