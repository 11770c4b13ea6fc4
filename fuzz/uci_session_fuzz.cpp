// A UCI session fed line by line through the engine's own command loop and
// input reader, searches on their own thread as in play. Searches are kept
// small: every "go" gets a node limit, and the table and book options are
// held to small values and a known file.
//
// Checked while the session runs: every bestmove is a legal move of the
// position searched ("0000" only when there is none, or when the engine said
// just before it that it has no position: the last one was refused). Checked after it: one
// readyok per isready and one uciok per uci, one bestmove per go (the last
// may be dropped by quit; go perft answers none), and a consistent board.
//
// Input: the session's lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "search/orv.h"
#include "session_support.h"
#include "uci/uci_orv.h"
#include "util/input_reader.h"
#include "util/output.h"

namespace {

using orv::Chessboard;
using orv::Move;

// Keeps the session small; everything else passes unchanged.
std::string tame(const std::string& line) {
  const std::vector<std::string> w = orv::fuzz::words(line);
  if (w.empty()) return line;
  // go perft: a small tree (the depth is read first; the rest is ignored).
  if (w[0] == "go" && w.size() > 1 && w[1] == "perft") return "go perft " + std::to_string(1 + line.size() % 3);
  if (w[0] == "go") return line + " nodes 3000";
  if (w[0] != "setoption") return line;
  std::string lower = line;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const size_t value = lower.rfind(" value ");
  if (lower.find("bookfile") != std::string::npos)
    return "setoption name BookFile value " + (line.size() % 2 == 0 ? orv::fuzz::smallBook() : std::string("<empty>"));
  if (lower.find("hash") != std::string::npos && lower.find("clear") == std::string::npos && value != std::string::npos)
    return line.substr(0, value) + " value " + std::to_string(1 + line.size() % 4);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Chessboard& cb = orv::fuzz::sharedBoard();
  cb.chess960 = false;  // UCI_Chess960 in the session switches it on
  cb.reset();

  std::string text;
  int isready = 0, uci = 0, go = 0;
  bool quit = false;
  for (const std::string& raw : orv::fuzz::inputLines(data, size)) {
    const std::string line = tame(raw);
    text += line + "\n";
    const std::vector<std::string> w = orv::fuzz::words(line);
    if (quit || w.empty()) continue;
    if (w[0] == "quit") quit = true;
    if (w[0] == "isready") ++isready;
    if (w[0] == "uci") ++uci;
    if (w[0] == "go" && !(w.size() > 1 && w[1] == "perft")) ++go;  // perft answers no bestmove
  }

  int bestmoves = 0;
  bool noPosition = false;  // the engine said it has no position to search
  orv::fuzz::LineObserver observer([&](const std::string& out) {
    if (out.rfind("info string no position to search", 0) == 0) noPosition = true;
    const std::vector<std::string> w = orv::fuzz::words(out);
    if (w.empty() || w[0] != "bestmove") return;
    ++bestmoves;
    const bool refused = noPosition;
    noPosition = false;
    // The search has ended and the board is its root position again.
    ORV_FUZZ_CHECK(w.size() >= 2, "bestmove without a move", &cb);
    const std::vector<Move*> legal = cb.legalMoves();
    if (w[1] == "0000") {
      ORV_FUZZ_CHECK(refused || legal.empty(), "bestmove 0000 with legal moves to play", &cb);
      return;
    }
    ORV_FUZZ_CHECK(!refused, "a move played after the position was refused", &cb);
    bool found = false;
    for (const Move* m : legal) found = found || orv::coordinateText(*m) == w[1];
    ORV_FUZZ_CHECK(found, "bestmove " + w[1] + " is not a legal move of the position searched", &cb);
  });
  // (every "go" already carries its node limit)
  const int status = orv::fuzz::runSession(cb, text, size % 3 == 0, static_cast<uint32_t>(size), 0, observer,
                                           [&](orv::Orv& engine, orv::InputReader& reader) {
                                             orv::UCIOrv front(engine, cb);
                                             return front.uci(reader);
                                           });

  int readyok = 0, uciok = 0;
  for (const std::string& l : observer.lines) {
    readyok += l == "readyok";
    uciok += l == "uciok";
  }
  ORV_FUZZ_CHECK(status == 0, "the UCI loop ended with status " + std::to_string(status), &cb);
  ORV_FUZZ_CHECK(readyok == isready, std::to_string(isready) + " isready answered by " + std::to_string(readyok) + " readyok", &cb);
  ORV_FUZZ_CHECK(uciok == uci, std::to_string(uci) + " uci answered by " + std::to_string(uciok) + " uciok", &cb);
  ORV_FUZZ_CHECK(bestmoves == go || (quit && bestmoves == go - 1),
                 std::to_string(go) + " go answered by " + std::to_string(bestmoves) + " bestmove", &cb);
  orv::fuzz::checkConsistent(cb, "after the UCI session");
  cb.chess960 = false;
  cb.reset();
  return 0;
}
