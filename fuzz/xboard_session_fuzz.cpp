// An xboard session fed line by line through the engine's own command loop
// and input reader, its searches (game moves and analysis) on their own
// thread as in play, each ended by a node limit.
//
// Checked while the session runs: when the engine prints a move, the board
// holds that move as its last one, it was a legal move of the position
// searched, and the board is consistent (key, attack maps, the mover's king
// safe). Checked after it: the loop's exit status (0 after quit,
// 1 at the end of input) and a consistent board.
//
// Input: the session's lines.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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
  if (m.castle) return m.dcol == 4 ? "O-O-O" : "O-O";
  return orv::coordinateText(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Chessboard& cb = orv::fuzz::sharedBoard();
  cb.reset();

  std::string text;
  bool quit = false;
  for (const std::string& line : orv::fuzz::inputLines(data, size)) {
    text += line + "\n";
    // The loop ends at "quit" (in edit mode too), the whole line after the
    // line end (and one more CR) is taken off.
    quit = quit || line == "quit" || line == "quit\r";
  }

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
                                             orv::WBOrv front(engine, cb);
                                             return front.xboard(reader);
                                           });
  ORV_FUZZ_CHECK(status == (quit ? 0 : 1), "the xboard loop ended with status " + std::to_string(status), &cb);
  orv::fuzz::checkConsistent(cb, "after the xboard session");
  cb.reset();
  return 0;
}
