// An xboard session fed line by line through the engine's own command loop
// and input reader, its searches (game moves and analysis) on their own
// thread as in play, each ended by a node limit.
//
// Checked while the session runs: when the engine prints a move, the board
// holds that move as its last one, it was a legal move of the position
// searched, and the board is consistent (key, attack maps, the mover's king
// safe). Checked after it: the loop's exit status (0 after quit,
// 1 at the end of input), a consistent board, and the side to move of a
// set-up that "white" or "black" named (an analysis may be running when
// they arrive: it must not lose the side).
//
// Input: the session's lines ("memory" and "cores" tamed to a few MB and at
// most three threads). Its size also chooses the book (even sizes) and the
// number of search threads (1 to 3).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/move_text.h"
#include "search/orv.h"
#include "session_support.h"
#include "util/input_reader.h"
#include "util/output.h"
#include "xboard/wborv.h"

namespace {

using orv::Chessboard;
using orv::Move;

std::string moveText(const Move& m) {
  if (m.castle) return orv::isLongCastling(m) ? "O-O-O" : "O-O";
  return orv::coordinateText(m);
}

// Lines that return before any search could start and change neither the
// board nor its ply: a side named before them still names the side of the
// next set-up.
bool keepsNamedSide(const std::string& line) {
  for (const char* l : {"analyze", "exit", "force", "post", "nopost", "hard", "easy", "random", "computer", "xboard",
                        "?", "white", "black"})
    if (line == l) return true;
  return false;
}

// The side to move a set-up must get at the end of the session, when the
// session ends on one that "white"/"black" named with nothing between that
// could change the board: 1 White, 0 Black, -1 no claim.
int namedSetUpSide(const std::vector<std::string>& lines) {
  int named = -1;     // the side the last "white"/"black" named
  int expected = -1;  // the side the last set-up must have
  bool editing = false;
  for (const std::string& line : lines) {
    if (line == "quit") break;
    if (editing) {
      if (line == ".") {
        editing = false;
        expected = named;
      }
      continue;
    }
    if (line == "edit") {
      editing = true;
      expected = -1;
      continue;
    }
    if (line == "white" || line == "black") named = line == "white" ? 1 : 0;
    if (!keepsNamedSide(line)) named = expected = -1;
  }
  return editing ? -1 : expected;
}

// Keeps the session small: a table of at most a few MB and at most three
// search threads; everything else passes unchanged.
std::string tame(const std::string& line) {
  const std::vector<std::string> w = orv::fuzz::words(line);
  if (w.size() < 2) return line;
  if (w[0] == "memory") return "memory " + std::to_string(1 + line.size() % 4);
  if (w[0] == "cores") return "cores " + std::to_string(1 + line.size() % 3);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Chessboard& cb = orv::fuzz::sharedBoard();
  cb.chess960 = false;  // "variant fischerandom" in the session switches it on
  cb.reset();

  std::string text;
  bool quit = false;
  for (const std::string& line : orv::fuzz::inputLines(data, size)) {
    text += tame(line) + "\n";
    // The loop ends at "quit" (in edit mode too), the whole line after the
    // line end (and one more CR) is taken off.
    quit = quit || line == "quit" || line == "quit\r";
  }

  const int expectedSide = namedSetUpSide(orv::fuzz::inputLines(data, size));
  bool refused = false;
  const int threads = 1 + static_cast<int>((size / 2) % 3);

  int moves = 0;
  orv::fuzz::LineObserver observer([&](const std::string& out) {
    if (out.rfind("move ", 0) != 0) return;
    ++moves;
    // Printed after the move was made, with no search running.
    ORV_FUZZ_CHECK(!cb.movelist.empty(), "a move printed with an empty move list", &cb);
    const std::string played = moveText(*cb.movelist.back());
    ORV_FUZZ_CHECK(out.substr(5) == played, "printed \"" + out + "\" but the board played " + played, &cb);
    orv::fuzz::checkConsistent(cb, "after the engine's move " + played);
    // Legal in the position searched: take it back, look, play it again
    // (neither prints anything here, so the output lock held is no harm).
    Move* last = cb.movelist.back();
    cb.undoMove();
    bool legal = false;
    for (const Move* m : cb.legalMoves()) legal = legal || m == last;
    ORV_FUZZ_CHECK(legal, "the engine played " + played + ", not a legal move of the position searched", &cb);
    ORV_FUZZ_CHECK(cb.doMove(last), "the engine's move cannot be played again", &cb);
  });
  const int status = orv::fuzz::runSession(cb, text, size % 2 == 0, static_cast<uint32_t>(size), 3000, observer,
                                           [&](orv::Orv& engine, orv::InputReader& reader) {
                                             ORV_FUZZ_CHECK(engine.setThreads(threads, cb),
                                                            "cannot start " + std::to_string(threads) + " threads", &cb);
                                             orv::WBOrv front(engine, cb);
                                             const int loopStatus = front.xboard(reader);
                                             refused = front.cycle.positionRefused();
                                             return loopStatus;
                                           });
  ORV_FUZZ_CHECK(status == (quit ? 0 : 1), "the xboard loop ended with status " + std::to_string(status), &cb);
  orv::fuzz::checkConsistent(cb, "after the xboard session");
  if (expectedSide >= 0 && !refused)
    ORV_FUZZ_CHECK(cb.wturn == (expectedSide == 1),
                   std::string("the set-up after \"") + (expectedSide == 1 ? "white" : "black") +
                       "\" has the other side to move",
                   &cb);
  cb.reset();
  return 0;
}
