// Orv: a chess engine speaking the xboard/WinBoard protocol or UCI on
// stdin/stdout; the GUI's first line chooses.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "board/chessboard.h"
#include "frontend/command_line.h"
#include "frontend/data_dir.h"
#include "frontend/settings_reader.h"
#include "uci/uci_orv.h"
#include "xboard/wborv.h"
#include "search/orv.h"
#include "util/output.h"

#ifdef ORV_BUILTIN_DATA
// The build that carries its own data (the root Makefile's EXE= build for
// testing frameworks, which move the binary away from its build tree): the
// tuned weights' text, made from data/weights-tuned.txt at configure time.
#include "builtin_weights.h"
#endif

namespace {

// The board over the move tables found; in a build that carries its own
// data, over the built-in tables when no place holds any.
orv::Chessboard& boardFor(const orv::DataFiles& data) {
#ifdef ORV_BUILTIN_DATA
  if (!data.tablesFound) {
    static const orv::MoveTable builtIn{orv::MoveTable::BuiltIn{}};
    static orv::Chessboard board(builtIn);
    return board;
  }
#endif
  static orv::Chessboard board(data.tableDir);
  return board;
}

std::string_view builtInWeights() {
#ifdef ORV_BUILTIN_DATA
  return orv::BUILTIN_TUNED_WEIGHTS;
#else
  return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // xboard interrupts the engine before every opponent move; Orv has no use
  // for the signal and must not die of it.
  std::signal(SIGINT, SIG_IGN);
  // Only the C++ streams are used: unsynchronised, standard input is read a
  // buffer at a time instead of a character at a time (a GUI's "position"
  // line with a long game's moves comes in at once).
  std::ios::sync_with_stdio(false);
  // Every output line is flushed under the output lock as it is written; a
  // tie would make the input thread flush standard output behind that lock.
  std::cin.tie(nullptr);
  // A GUI that closes its end of the pipe must not kill the engine by a
  // signal: the failed write ends it with a message instead.
  std::signal(SIGPIPE, SIG_IGN);
  const orv::EngineOptions options = orv::parseEngineArgs(std::vector<std::string>(argv + 1, argv + argc));
  if (options.action != orv::EngineOptions::Action::Play && options.action != orv::EngineOptions::Action::Bench)
    return orv::answerWithoutPlaying(options);
  // Where the data is: the working directory, else ORV_DATA or the program's own.
  const orv::DataFiles data = orv::locateData(orv::dataPlaces(options.dataDir));

  if (options.action == orv::EngineOptions::Action::Bench) {
    orv::Chessboard& board = boardFor(data);
    if (!board.movetable.allTablesRead()) {
      orv::printError("orv bench: cannot read the move tables in " + data.tablePlacesText());
      return 1;
    }
    orv::reportBench(board, options.benchDepth, [](const std::string& line) { orv::printLine(line); });
    std::cout.flush();
    std::_Exit(0);
  }

  // The order matters: each step prints its own messages. They are held
  // until the GUI's first line tells which protocol it speaks: a UCI GUI
  // must see nothing but UCI lines from the first byte.
  orv::holdOutput();
  orv::Settings conf = orv::readSettings(data.settingsFile);
  conf.book = orv::bookFileFor(conf, data);
  static orv::Orv engine(conf);
  engine.tunedWeights = orv::tunedWeightsFor(conf, data, builtInWeights());
  orv::setPlayingStrongWeights(orv::strongWeightsFor(data));
  orv::Chessboard& cb = boardFor(data);
  // Without every move of every piece the engine cannot play legal chess:
  // tell the user in a dialog where the tables were sought, and stop before
  // the GUI hands over a game.
  if (!cb.movetable.allTablesRead()) {
    orv::writeHeld(orv::releaseOutput());
    orv::printLine("tellusererror Orv cannot read its move tables in " + data.tablePlacesText());
    std::cerr.flush();
    std::_Exit(1);
  }
  if (!engine.setThreads(conf.threads, cb))
    orv::printLine("Error: no memory for " + std::to_string(conf.threads) + " search threads; searching with 1");
  static orv::WBOrv front(engine, cb);

  orv::InputReader input(std::cin);
  std::string first;
  const bool uci = input.peek(first) && orv::isUciHello(first);
  std::vector<orv::HeldText> startTexts = orv::releaseOutput();
  int status;
  if (uci) {
    static orv::UCIOrv ucifront(engine, cb, std::move(startTexts));
    ucifront.benchRunner = [](orv::Chessboard& board, int depth,
                              const std::function<void(const std::string&)>& print) {
      orv::reportBench(board, depth, print);
    };
    status = ucifront.uci(input);
  } else {
    orv::writeHeld(startTexts);
    front.ics = options.ics;
    engine.setPost(front.post);
    status = front.xboard(input);
  }
  // Leave at once: nothing needs tearing down, and xboard kills a slow exit.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(status);
}
