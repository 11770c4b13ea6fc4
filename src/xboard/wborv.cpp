#include "xboard/wborv.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "board/move_text.h"
#include "eval/strong_eval.h"
#include "search/time_manager.h"
#include "xboard/game_over.h"
#include "xboard/notation.h"
#include "xboard/time_control.h"
#include "xboard/xboard_options.h"
#include "util/output.h"
#include "util/version.h"
#include "util/words.h"

namespace orv {

namespace {

// No command takes more than three arguments.
constexpr size_t MAX_WORDS = 4;

// The first `maxWords` words of the line. The rest of the line is never
// looked at here: a GUI (or a fault) may send a line of millions of words,
// and copying them all would cost hundreds of MB.
std::vector<std::string> firstWords(const std::string& line, size_t maxWords) {
  std::vector<std::string> words;
  Words w(line);
  for (std::string_view word = w.next(); !word.empty() && words.size() < maxWords; word = w.next())
    words.emplace_back(word);
  return words;
}

// The line after its command word, without blanks at either end.
std::string afterFirstWord(const std::string& line) {
  Words w(line);
  w.next();
  return std::string(trimBlanks(w.rest()));
}

std::string toUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Lines that neither read nor change the board or the engine: an analysis
// search keeps running through them. ("white" and "black" are not among
// them: they note the board's ply for a set-up that may follow.)
bool leavesBoardAlone(const std::string& line) {
  static const char* const wholeLines[] = {".", "?", "easy", "hard", "computer", "xboard",
                                           "draw", "random", "force"};
  static const char* const commandWords[] = {"protover", "accepted", "time", "otim", "level",
                                             "sd", "st", "name", "rating", "ping"};
  for (const char* w : wholeLines)
    if (line == w) return true;
  const std::string_view first = Words(line).next();
  if (first.empty()) return true;
  for (const char* w : commandWords)
    if (first == w) return true;
  return false;
}

// xboard reads an "Error" line that contains "llegal" as a complaint about
// its last move and takes the move back; a refused set-up must not say so.
std::string withoutMoveComplaint(std::string text) {
  for (size_t at; (at = text.find("llegal")) != std::string::npos;) text.replace(at, 6, "mpossible");
  return text;
}

}  // namespace

std::optional<size_t> lineTakenDuringSearch(const std::deque<std::string>& waiting) {
  // Lines a closing GUI may send before its "quit"; none asks for an answer.
  static const char* const wholeLines[] = {"exit", "force", "easy", "hard", "post", "nopost",
                                           "computer", "draw", "random"};
  static const char* const commandWords[] = {"result", "RESULT", "time", "otim"};
  const auto asksNothing = [](const std::string& line) {
    for (const char* w : wholeLines)
      if (line == w) return true;
    const std::string_view first = Words(line).next();
    for (const char* w : commandWords)
      if (first == w) return true;
    return false;
  };
  bool onlyQuietBefore = true;
  for (size_t i = 0; i < waiting.size(); ++i) {
    if (waiting[i] == "?") return i;
    if (waiting[i] == "quit" && onlyQuietBefore) return i;
    if (!asksNothing(waiting[i])) onlyQuietBefore = false;
  }
  return std::nullopt;
}

std::optional<size_t> lineGivenWayTo(const std::deque<std::string>& waiting) {
  static const char* const wholeLines[] = {"new", "force", "analyze", "undo", "remove", "edit", "white", "black"};
  for (size_t i = 0; i < waiting.size(); ++i) {
    const std::string& line = waiting[i];
    // Move now plays the move; after a quit no line counts.
    if (line == "?" || line == "quit") return std::nullopt;
    for (const char* w : wholeLines)
      if (line == w) return i;
    const std::string_view first = Words(line).next();
    if (first == "setboard" || toUpper(std::string(first)) == "RESULT") return i;
  }
  return std::nullopt;
}

void WBOrv::init_xboard() {
  SIDE = 0;
  OSIDE = 1;
  cb.chess960 = false;  // "new" starts a game of standard chess; "variant" may follow
  resetBoard();
}

void WBOrv::resetBoard() {
  cb.reset();
  setupFen.clear();
  setupMoves = 0;
  cycle.acceptPosition();
  namedSideToMove = -1;
}

void WBOrv::takeBack() {
  if (cycle.positionRefused()) return;  // the moves to take back were never played here
  if (cb.movelist.size() > setupMoves) cb.undoMove();
}

void WBOrv::tellRefusal() const {
  printLine("tellusererror Orv plays no move: it refused the position set up (" + cycle.refusal() +
            "). Set up a legal position or start a new game.");
}

void WBOrv::handleWithoutPosition(const std::string& line, const std::string& first) {
  if (line == "go") {
    tellRefusal();
    return;
  }
  // The squares of a move; a fifth character, whatever it is, may follow.
  MoveCoordinates squares;
  const bool moveText =
      (line.size() == 4 || line.size() == 5) && readCoordinates(std::string_view(line).substr(0, 4), squares);
  if (!moveText) {
    printLine("wrong move or unknown command: " + first);
    return;
  }
  // The GUI played it on its board: follow the side to move, so that a
  // set-up that comes after it (a dummy move turns the side) is right.
  refusedWhiteToMove = !refusedWhiteToMove;
  namedSideToMove = -1;
  swapSides();
  printLine("Error (no position): " + line + " not played, the position set up was refused");
  if (SIDE == program_turn && !analyzing) tellRefusal();
}

int WBOrv::xboard(InputReader& reader) {
  keyb = &reader;
  init_xboard();
  printLine(std::string(XBOARD_NAME) + " started succesfully");
  std::string line;
  while (reader.next(line)) {
    if (handleLine(line) == Outcome::Quit) return 0;
  }
  cycle.join();
  printError("end of input, Orv stops");
  return 1;
}

WBOrv::Outcome WBOrv::handleLine(const std::string& text) {
  // A GUI on Windows ends its lines with CR LF: the CR is part of the line
  // end, not of the command.
  const bool crlf = !text.empty() && text.back() == '\r';
  cmd.assign(text, 0, text.size() - (crlf ? 1 : 0));
  // An analysis search owns the board while it runs: pause it for any line
  // that may read or change the board, and search the new position after.
  if (cycle.running() && !leavesBoardAlone(cmd)) cycle.join();
  Outcome outcome = handleCommand(cmd);
  if (quitAsked) outcome = Outcome::Quit;  // taken out of turn during a search
  if (outcome == Outcome::Quit) {
    cycle.join();
  } else if (analyzing && !editing && !cycle.positionRefused() && !cycle.running()) {
    startAnalysis();
  }
  return outcome;
}

WBOrv::Outcome WBOrv::handleCommand(const std::string& line) {
  if (editing) return editLine(line);
  const std::vector<std::string> words = firstWords(line, MAX_WORDS);
  if (words.empty()) {
    printError("empty command line ignored");
    return Outcome::Continue;
  }
  const std::string& first = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());

  // Commands compared with the whole line, and commands compared with the
  // first word only, tested in a fixed order.
  if (line == "easy" || line == "hard" || line == "computer" || line == "xboard") return Outcome::Continue;
  if (first == "protover") {
    for (const std::string& feature : optionFeatures(orv)) printLine(feature);
    printLine(std::string("feature myname=\"") + XBOARD_NAME + "\" done=1");
    return Outcome::Continue;
  }
  if (first == "accepted") return Outcome::Continue;
  if (line == "new") {
    init_xboard();
    program_turn = 1;
    if (ics) {
      printLine("tellics resume");
      printLine("tellics seek 1 1 r 1800-9999");
      printLine("tellics seek 3 0 r 1800-9999");
      printLine("tellics seek 5 0 r 1800-9999");
    }
    return Outcome::Continue;
  }
  if (line == "draw") return Outcome::Continue;  // draws are never agreed
  if (toUpper(first) == "RESULT") {
    resetBoard();
    if (ics) printLine(std::string("tellics say Thanks for playing with me! -") + XBOARD_NAME);
    return Outcome::Continue;
  }
  if (line == "quit") return Outcome::Quit;
  if (line == "force") {
    program_turn = NO_SIDE;
    return Outcome::Continue;
  }
  if (line == "white" || line == "black") {
    const bool white = line == "white";
    SIDE = white ? 1 : 0;
    OSIDE = white ? 0 : 1;
    program_turn = white ? 0 : 1;
    namedSideToMove = white ? 1 : 0;
    namedAtPly = cb.movelist.size();
    return Outcome::Continue;
  }
  if (first == "time" || first == "otim") {
    std::string error;
    int32_t ms = 0;
    if (args.empty()) {
      printError(first + ": missing argument, clock unchanged");
    } else if (!parseCentiseconds(args[0], ms, error)) {
      printError(first + ": " + error + ", clock unchanged");
    } else {
      (first == "time" ? availableTime : opponentTime) = ms;
    }
    if (first == "time") clockGiven = true;
    return Outcome::Continue;
  }
  if (first == "level") {
    TimeControl control;
    std::string error;
    if (parseLevel(args, control, error)) {
      moves = control.moves;
      base = control.base;
      inc = control.inc;
      secondsPerMove = 0;  // a time control replaces a fixed time per move
      clockGiven = true;
    } else {
      printError(error + ", time control unchanged");
    }
    return Outcome::Continue;
  }
  if (first == "sd") return Outcome::Continue;  // the depth limit stays
  if (line == "post") {
    post = true;
    orv.setPost(true);
    return Outcome::Continue;
  }
  if (line == "undo") {
    takeBack();
    return Outcome::Continue;
  }
  if (line == "nopost") {
    orv.setPost(false);
    post = false;
    return Outcome::Continue;
  }
  if (line == "go") program_turn = SIDE;  // and on to the tests below
  if (line == "random") return Outcome::Continue;
  if (first == "name" || first == "rating") return Outcome::Continue;

  // Commands a GUI sends for its user's actions.
  if (line == "remove") {  // take back the engine's move and the user's
    takeBack();
    takeBack();
    return Outcome::Continue;
  }
  if (line == "edit") {
    editing = true;
    editWhite = true;
    // After a refusal the GUI still shows the refused set-up: edit from it.
    if (cycle.positionRefused()) return Outcome::Continue;
    for (int rank = 0; rank < 8; ++rank)
      for (int file = 0; file < 8; ++file) {
        const char c = cb.board[rank + 2][file + 2];
        // The board writes White in lower case, FEN in upper case.
        editGrid[rank][file] = c == '.' ? '.' : static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c - 'A' + 'a');
      }
    return Outcome::Continue;
  }
  if (line == "?") return Outcome::Continue;  // move now: no search is running
  if (first == "st") {
    std::string error;
    int32_t seconds = 0;
    if (args.empty()) {
      printError("st: missing argument, time per move unchanged");
    } else if (!parseSecondsPerMove(args[0], seconds, error)) {
      printError("st: " + error + ", time per move unchanged");
    } else {
      secondsPerMove = seconds;
    }
    clockGiven = true;
    return Outcome::Continue;
  }
  if (line == "analyze") {
    analyzing = true;  // handleLine starts the search
    if (cycle.positionRefused()) tellRefusal();
    return Outcome::Continue;
  }
  if (line == "exit") {
    if (analyzing) {
      analyzing = false;
      orv.setPost(post);  // analysis shows its lines whatever "nopost" said
    }
    return Outcome::Continue;
  }
  if (line == "." && analyzing) return Outcome::Continue;  // a status request: none is given

  // Commands of the features announced at "protover".
  if (first == "ping") {
    // Every line before it has been carried out (a search for a move ends
    // before the next line is read); an analysis runs on.
    printLine(args.empty() ? std::string("pong") : "pong " + args[0]);
    return Outcome::Continue;
  }
  if (first == "option" || first == "memory" || first == "cores") {
    const std::string rest = afterFirstWord(line);
    const std::string message = first == "option"   ? setXboardOption(orv, rest)
                                : first == "memory" ? setMemory(orv, rest)
                                                    : setCores(orv, cb, rest);
    if (!message.empty()) printLine(message);
    return Outcome::Continue;
  }
  if (first == "variant") {
    // Sent after "new", before any set-up: the board's castling rules.
    const std::string name = args.empty() ? "" : args[0];
    if (name == "fischerandom" || name == "normal") {
      cb.chess960 = name == "fischerandom";
      resetBoard();
    } else {
      printError("variant " + name + " is not played, standard chess kept");
    }
    return Outcome::Continue;
  }
  if (first == "setboard") {
    const std::string fen = afterFirstWord(line);
    const std::vector<std::string> fields = firstWords(fen, 2);
    // The side to move the GUI shows, for a refusal: the FEN's.
    setUpPosition(fen, true, fields.size() < 2 || fields[1] != "b");
    return Outcome::Continue;
  }

  if (cycle.positionRefused()) {
    handleWithoutPosition(line, first);
    return Outcome::Continue;
  }

  // The strong evaluation of the position, term by term, as remarks.
  if (line == "eval") {
    for (const std::string& text : strongEvalListing(cb, playingStrongWeights())) printLine("# " + text);
    return Outcome::Continue;
  }

  // While analysing the engine plays neither side and claims nothing: a move
  // only changes the position under analysis.
  if (analyzing) {
    if (parse_move(cb, line)) {
      swapSides();
    } else {
      printLine("wrong move or unknown command: " + first);
    }
    return Outcome::Continue;
  }

  if (SIDE == program_turn) {
    ownTurnSearch();
    return Outcome::Continue;
  }
  if (parse_move(cb, line)) {
    swapSides();
    if (gameOver(cb)) return Outcome::Continue;
    if (SIDE == program_turn) replySearch();
    return Outcome::Continue;
  }
  printLine("wrong move or unknown command: " + first);
  return Outcome::Continue;
}

void WBOrv::ownTurnSearch() {
  if (gameOver(cb)) return;
  if (!computers_move(availableTime / 4)) return;
  if (!gameOver(cb)) swapSides();
}

void WBOrv::replySearch() {
  if (computers_move(availableTime / 10)) swapSides();
}

bool WBOrv::computers_move(int32_t limitMs) {
  if (cb.movenr >= MAX_GAME_MOVENR) {
    printLine("Error: the game is too long, Orv does not move");
    return false;
  }
  SearchRequest request;
  request.clock = ClockState{availableTime, opponentTime, moves, base, inc};
  request.post = post;
  // A fixed time per move replaces both the clock budget and the front-end limit.
  if (secondsPerMove > 0) {
    limitMs = fixedTimeLimit(secondsPerMove * 1000);
    request.moveTimeMs = limitMs;
  } else if (!clockGiven) {
    // No clock at all: think as a player without one expects.
    limitMs = fixedTimeLimit(DEFAULT_MOVE_MS);
    request.moveTimeMs = limitMs;
  }
  request.deadlineMs = limitMs;
  scriptBehindSearch = keyb != nullptr && keyb->ended();
  cycle.start(request);
  // The engine normally ends by its own budget and raises done; the
  // front-end limit is the backstop, and "?" (move now) ends the wait at
  // once. It looks at done in short slices: a move found in 5 ms must not
  // wait out a long sleep on a nearly empty clock.
  while (!cycle.pastDeadline()) {
    if (moveNowWithin(POLL_MS)) break;
    if (cycle.done()) break;
  }
  cycle.join();
  // The GUI has moved on: this move belongs to no game any more.
  if (gaveWay) {
    gaveWay = false;
    return false;
  }
  // After a "quit" the move found so far is still played and printed, as at
  // the end of input; the loop ends after it.

  Move* move = cycle.checkedMove();
  if (move == nullptr) {
    printLine("Error: Orv has no move to play");
    return false;
  }
  if (!cb.doMove(move)) {
    printLine("Error: the game is too long, Orv does not move");
    return false;
  }
  printLine("move " + toWBMove(*move));
  return true;
}

bool WBOrv::moveNowWithin(int ms) {
  const auto slice = std::chrono::milliseconds(ms);
  if (keyb != nullptr && keyb->exhausted()) return true;
  // Only "?" and "quit" are taken out of turn (see lineTakenDuringSearch);
  // a line the search gives way to stays in its place, and every other
  // line waits for the move. Lines that were all there before the search
  // began (a script piped in) keep their order: the move comes, then the
  // rest of the script.
  // "quit", the lines the search gives way to and the end of input are
  // left alone for the search's first moments: a script's lines may reach
  // the reader only after the search they start, and they must not cut
  // that search off before it has a move.
  const bool settled = cycle.elapsedMs() >= QUIT_AFTER_MS;
  const InputReader::Chooser urgent =
      settled ? InputReader::Chooser(lineTakenDuringSearch)
              : InputReader::firstMatching([](const std::string& l) { return l == "?"; });
  std::string line;
  bool taken = false;
  if (keyb == nullptr || scriptBehindSearch) {
    std::this_thread::sleep_for(slice);
  } else if (settled && keyb->picks(lineGivenWayTo)) {
    gaveWay = true;
    return true;
  } else if (keyb->ended()) {
    // The GUI sent its last lines during the search and went: none can
    // arrive any more, and nobody can end the search. Take a "?" or "quit"
    // waiting; else the move comes now and the lines follow it.
    taken = keyb->takeFirst(urgent, line);
    if (!taken) {
      if (settled) return true;
      std::this_thread::sleep_for(slice);
    }
  } else {
    taken = keyb->waitFor(urgent, line, slice) == InputReader::Status::Line;
  }
  if (taken && line == "quit") quitAsked = true;
  return taken;
}

// ---------------------------------------------------------------------------
// Edit mode: "#" clears the board, "Pa2" puts a piece of the current colour
// on a square, "xa2" empties it, "c" switches colour, "." sets the position up.
// ---------------------------------------------------------------------------

WBOrv::Outcome WBOrv::editLine(const std::string& line) {
  if (line == "quit") return Outcome::Quit;
  if (line == "#") {
    for (auto& rank : editGrid) rank.fill('.');
  } else if (line == "c") {
    editWhite = !editWhite;
  } else if (line == ".") {
    leaveEditMode();
  } else if (line.size() == 3 && line[0] != '\0' && std::strchr("PNBRQKxX", line[0]) != nullptr &&
             line[1] >= 'a' && line[1] <= 'h' && line[2] >= '1' && line[2] <= '8') {
    char piece = line[0];
    if (piece == 'x' || piece == 'X') {
      piece = '.';
    } else if (!editWhite) {
      piece = static_cast<char>(piece - 'A' + 'a');
    }
    editGrid[line[2] - '1'][line[1] - 'a'] = piece;
  } else {
    printLine("Error (edit mode): not a piece on a square: " + line);
  }
  return Outcome::Continue;
}

bool WBOrv::editWhiteToMove() const {
  if (namedSideToMove >= 0 && namedAtPly == cb.movelist.size()) return namedSideToMove == 1;
  return cycle.positionRefused() ? refusedWhiteToMove : cb.wturn;
}

std::string WBOrv::editedFen() const {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (char c : editGrid[rank]) {
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  // The side to move stays as it was: a GUI that sets up a position with
  // Black to move plays a move before "edit". Castling is taken to be
  // possible wherever king and rook stand on their home squares.
  fen += editWhiteToMove() ? " w " : " b ";
  std::string castling;
  const auto& first = editGrid[0];
  const auto& last = editGrid[7];
  if (first[4] == 'K' && first[7] == 'R') castling += 'K';
  if (first[4] == 'K' && first[0] == 'R') castling += 'Q';
  if (last[4] == 'k' && last[7] == 'r') castling += 'k';
  if (last[4] == 'k' && last[0] == 'r') castling += 'q';
  fen += castling.empty() ? "-" : castling;
  fen += " - 0 1";
  return fen;
}

void WBOrv::leaveEditMode() {
  editing = false;
  setUpPosition(editedFen(), false, editWhiteToMove());
}

void WBOrv::setUpPosition(const std::string& fen, bool fromGame, bool whiteToMove) {
  namedSideToMove = -1;  // used up: the set-up carries its side to move
  std::string error;
  if (fromGame ? cb.setGamePosition(fen, &error) : cb.setPosition(fen, &error)) {
    setupFen = fen;
    setupMoves = cb.movelist.size();
    cycle.acceptPosition();
    return;
  }
  // The GUI now shows a position Orv cannot play: it must not answer from
  // any other, so it takes no side and says why in a dialog. The board's
  // reason names the FEN first; the user set up no FEN.
  const size_t why = error.find("\": ");
  cycle.refusePosition(
      withoutMoveComplaint((why == std::string::npos ? error : error.substr(why + 3)) + ": " + fen));
  refusedWhiteToMove = whiteToMove;
  program_turn = NO_SIDE;
  printLine("tellusererror Orv cannot play the position set up: " + cycle.refusal());
}

// ---------------------------------------------------------------------------
// Analysis
// ---------------------------------------------------------------------------

void WBOrv::startAnalysis() {
  // No clock and no time per move: the search deepens until it is stopped
  // or reaches the depth limit. Thinking lines are what the user asked for,
  // and a book move would end the search before its first line.
  SearchRequest request;
  request.bookAllowed = false;
  request.post = true;
  cycle.start(request);
}

}  // namespace orv
