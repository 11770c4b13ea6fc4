#include "xboard/wborv.h"

#include <chrono>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "xboard/game_over.h"
#include "xboard/notation.h"
#include "xboard/time_control.h"
#include "util/output.h"

namespace orv {

namespace {

// No command takes more than three arguments.
constexpr size_t MAX_WORDS = 4;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The first `maxWords` words of the line, split at runs of blanks. The rest
// of the line is never looked at here: a GUI (or a fault) may send a line of
// millions of words, and copying them all would cost hundreds of MB.
std::vector<std::string> splitWords(const std::string& line, size_t maxWords) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < maxWords) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    words.emplace_back(line, start, i - start);
  }
  return words;
}

std::string toUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

void WBOrv::init_xboard() {
  SIDE = 0;
  OSIDE = 1;
  cb.reset();
}

int WBOrv::xboard(InputReader& keyb) {
  init_xboard();
  printLine(std::string(NAME) + " started succesfully");
  std::string line;
  while (keyb.next(line)) {
    if (handleLine(line) == Outcome::Quit) return 0;
  }
  printError("end of input, Orv stops");
  return 1;
}

WBOrv::Outcome WBOrv::handleLine(const std::string& text) {
  // A GUI on Windows ends its lines with CR LF: the CR is part of the line
  // end, not of the command.
  const bool crlf = !text.empty() && text.back() == '\r';
  cmd.assign(text, 0, text.size() - (crlf ? 1 : 0));
  const std::string& line = cmd;
  const std::vector<std::string> words = splitWords(line, MAX_WORDS);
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
    printLine(std::string("feature myname=\"") + NAME + "\" done=1");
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
    cb.reset();
    if (ics) printLine(std::string("tellics say Thanks for playing with me! -") + NAME);
    return Outcome::Continue;
  }
  if (line == "quit") return Outcome::Quit;
  if (line == "force") {
    program_turn = NO_SIDE;
    return Outcome::Continue;
  }
  if (line == "white") {
    SIDE = 1;
    OSIDE = 0;
    program_turn = 0;
    return Outcome::Continue;
  }
  if (line == "black") {
    SIDE = 0;
    OSIDE = 1;
    program_turn = 1;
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
    return Outcome::Continue;
  }
  if (first == "level") {
    TimeControl control;
    std::string error;
    if (parseLevel(args, control, error)) {
      moves = control.moves;
      base = control.base;
      inc = control.inc;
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
    if (!cb.movelist.empty()) cb.undoMove();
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
  backstopMs = limitMs;
  timer.reset();
  // set() clears stop and done before the thread exists, so the stop request
  // below cannot be overwritten by the engine starting up.
  orv.set(cb, SEARCH_DEPTH);
  orv.setTime(availableTime, opponentTime, moves, base, inc);
  std::thread engine([this] { orv.run(); });
  // The engine normally ends by its own budget and raises done; this is the
  // backstop. It looks at done in short slices: a move found in 5 ms must
  // not wait out a long sleep on a nearly empty clock.
  while (timer.elapsed() < limitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    if (orv.done) break;
  }
  orv.stop = true;
  engine.join();

  // The engine's choice must be a legal move of this position (a stale move
  // of an earlier search can pass the quick square test); otherwise the
  // first legal move.
  Move* move = findLegalMove(cb, orv.bestSoFar);
  if (move == nullptr) {
    const std::vector<Move*> legal = cb.legalMoves();
    if (legal.empty()) {
      printLine("Error: Orv has no move to play");
      return false;
    }
    move = legal.front();
  }
  if (!cb.doMove(move)) {
    printLine("Error: the game is too long, Orv does not move");
    return false;
  }
  printLine("move " + toWBMove(*move));
  return true;
}

}  // namespace orv
