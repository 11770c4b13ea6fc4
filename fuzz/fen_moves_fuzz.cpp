// A position from FEN text through both set-up paths (the protocols' game
// position with its move counters, and the tools' plain set-up), under
// standard chess's rules and Chess960's, then every legal move two plies
// deep made and taken back, each state checked against the grid. A Chess960
// position's FEN, written in either castling notation, reads back the same.
//
// Input: the FEN text (up to the first line end).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/fen_text.h"
#include "board/move_text.h"
#include "board/perft.h"
#include "fuzz_support.h"

namespace {

using orv::Chessboard;
using orv::Move;
using orv::fuzz::checkConsistent;
using orv::fuzz::snapshot;

// The legal moves in both generation forms, which must agree, and a board
// that generation left exactly as it was.
int generate(Chessboard& cb, Move** list, const std::string& where) {
  const orv::fuzz::Snapshot before = snapshot(cb);
  const int n = cb.legalMoves(list);
  ORV_FUZZ_CHECK(n >= 0 && n <= Chessboard::MAX_LEGAL_MOVES, where + ": move count out of range", &cb);
  ORV_FUZZ_CHECK(list[n] == nullptr, where + ": list not terminated", &cb);
  const std::string changed = orv::fuzz::difference(before, snapshot(cb));
  ORV_FUZZ_CHECK(changed.empty(), where + ": generating moves changed the " + changed, &cb);
  bool checks[Chessboard::MOVE_LIST_SIZE];
  for (int i = 0; i < n; ++i) checks[i] = cb.listChecks[i];
  const std::vector<Move*> again = cb.legalMoves();
  ORV_FUZZ_CHECK(again.size() == static_cast<size_t>(n), where + ": the two generation forms differ in count", &cb);
  for (int i = 0; i < n; ++i) {
    ORV_FUZZ_CHECK(again[static_cast<size_t>(i)] == list[i], where + ": the two generation forms differ", &cb);
    ORV_FUZZ_CHECK(cb.listChecks[i] == checks[i], where + ": the two generation forms flag check differently", &cb);
  }
  const std::string changedAgain = orv::fuzz::difference(before, snapshot(cb));
  ORV_FUZZ_CHECK(changedAgain.empty(), where + ": generating the move vector changed the " + changedAgain, &cb);
  // The quiescence search's captures are legal moves too, and leave the board alone.
  Move* captures[Chessboard::MOVE_LIST_SIZE];
  const int c = cb.goodCaptures(captures);
  ORV_FUZZ_CHECK(c >= 0 && c <= n && captures[c] == nullptr, where + ": good captures count", &cb);
  for (int i = 0; i < c; ++i) {
    bool found = false;
    for (int j = 0; j < n && !found; ++j) found = list[j] == captures[i];
    ORV_FUZZ_CHECK(found, where + ": a good capture that is not a legal move: " + captures[i]->toString(), &cb);
  }
  const std::string changedByCaptures = orv::fuzz::difference(before, snapshot(cb));
  ORV_FUZZ_CHECK(changedByCaptures.empty(), where + ": listing captures changed the " + changedByCaptures, &cb);
  // goodCaptures wrote its own list's check flags: generate once more so the
  // caller reads the flags of this list.
  cb.legalMoves(list);
  return n;
}

// Plays m (generated in this position with flag `givesCheck`), checks the new
// position and hands back the number of its legal moves, recursing `plies`
// more plies, then takes it back and checks everything came back.
uint64_t playAndTakeBack(Chessboard& cb, Move* m, bool givesCheck, int plies, Move* (*lists)[Chessboard::MOVE_LIST_SIZE]) {
  const orv::fuzz::Snapshot before = snapshot(cb);
  const std::string where = "after " + m->toString();
  ORV_FUZZ_CHECK(cb.doMove(m), where + ": doMove refused a legal move", &cb);
  checkConsistent(cb, where);  // includes: the mover's king is not attacked
  ORV_FUZZ_CHECK(orv::fuzz::kingAttacked(cb.board, cb.wturn) == givesCheck,
                 where + ": the move's check flag is " + (givesCheck ? "set" : "clear") + " but the king is " +
                     (givesCheck ? "not attacked" : "attacked"),
                 &cb);
  ORV_FUZZ_CHECK(cb.isCheck() == givesCheck, where + ": isCheck disagrees with the check flag", &cb);
  Move** list = lists[0];
  const int n = generate(cb, list, where);
  uint64_t leaves = static_cast<uint64_t>(n);
  if (plies > 0) {
    leaves = 0;
    bool checks[Chessboard::MOVE_LIST_SIZE];
    for (int i = 0; i < n; ++i) checks[i] = cb.listChecks[i];
    for (int i = 0; i < n; ++i) leaves += playAndTakeBack(cb, list[i], checks[i], plies - 1, lists + 1);
    // perft of this position equals the sum over its children.
    ORV_FUZZ_CHECK(orv::perft(cb, plies + 1) == leaves, where + ": perft differs from the sum of its children", &cb);
  }
  cb.undoMove();
  const std::string changed = orv::fuzz::difference(before, snapshot(cb));
  ORV_FUZZ_CHECK(changed.empty(), "taking back " + m->toString() + " did not restore the " + changed, &cb);
  return leaves;
}

std::vector<std::string> moveTexts(Chessboard& cb) {
  std::vector<std::string> texts;
  for (const Move* m : cb.legalMoves()) texts.push_back(orv::coordinateText(*m));
  std::sort(texts.begin(), texts.end());
  return texts;
}

void walk(Chessboard& cb, const std::string& path) {
  checkConsistent(cb, path + " set-up");
  static Move* lists[4][Chessboard::MOVE_LIST_SIZE];
  const int n = generate(cb, lists[0], path + " set-up");
  // The board keeps the check flags of its last generated list only: keep
  // the root's before deeper generation replaces them.
  bool checks[Chessboard::MOVE_LIST_SIZE];
  for (int i = 0; i < n; ++i) checks[i] = cb.listChecks[i];
  uint64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += playAndTakeBack(cb, lists[0][i], checks[i], 0, lists + 1);
  ORV_FUZZ_CHECK(orv::perft(cb, 2) == sum, path + ": perft 2 differs from the sum of its children", &cb);
  // Two plies of make and take-back below some six root moves spread over
  // the list (every one would cost a full perft 3 of checks per input):
  // enough to reach en-passant and castling replies.
  const int step = n > 6 ? n / 6 : 1;
  for (int i = 0; i < n; i += step) playAndTakeBack(cb, lists[0][i], checks[i], 1, lists + 1);
  checkConsistent(cb, path + " after the walk");
}

}  // namespace

namespace {
// One FEN under one rule set (standard chess or Chess960's castling).
void setUpAndWalk(Chessboard& cb, const std::string& fen, bool chess960) {
  cb.chess960 = chess960;
  const std::string rules = chess960 ? "Chess960 " : "";
  // The protocols' path: UCI "position fen" and xboard set-ups.
  std::string error;
  std::vector<std::string> gameMoves;
  const bool game = cb.setGamePosition(fen, &error);
  if (game) {
    gameMoves = moveTexts(cb);
    walk(cb, rules + "game position");
  } else {
    ORV_FUZZ_CHECK(!error.empty(), "a refused game position gives no reason", &cb);
    ORV_FUZZ_CHECK(orv::fuzz::isStartPosition(cb), "a refused game position left no start position", &cb);
    checkConsistent(cb, rules + "refused game position");
  }
  // The tools' path.
  error.clear();
  if (cb.setPosition(fen, &error)) {
    // The move counters change the history made up behind the position,
    // never the moves it has.
    if (game) {
      const std::vector<std::string> toolMoves = moveTexts(cb);
      auto joined = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& t : v) s += " " + t;
        return s;
      };
      ORV_FUZZ_CHECK(toolMoves == gameMoves, "the game position and the tool position have other legal moves: game" +
                                                 joined(gameMoves) + "; tool" + joined(toolMoves), &cb);
    }
    if (chess960) {
      // Written in either notation and read back: the same position, rights and moves.
      const std::vector<std::string> moves = moveTexts(cb);
      const std::string shredder = orv::fenText(cb, orv::CastlingNotation::Shredder);
      for (const auto notation : {orv::CastlingNotation::XFen, orv::CastlingNotation::Shredder}) {
        const std::string written = orv::fenText(cb, notation);
        ORV_FUZZ_CHECK(cb.setPosition(written, &error), "a written FEN is refused: " + written + ": " + error, &cb);
        ORV_FUZZ_CHECK(orv::fenText(cb, orv::CastlingNotation::Shredder) == shredder,
                       "the FEN " + written + " reads back as " + orv::fenText(cb, orv::CastlingNotation::Shredder), &cb);
        ORV_FUZZ_CHECK(moveTexts(cb) == moves, "the FEN " + written + " reads back with other moves", &cb);
      }
    }
    walk(cb, rules + "tool position");
  } else {
    ORV_FUZZ_CHECK(!error.empty(), "a refused position gives no reason", &cb);
    ORV_FUZZ_CHECK(orv::fuzz::isStartPosition(cb), "a refused position left no start position", &cb);
    checkConsistent(cb, rules + "refused position");
  }
  cb.reset();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  std::string fen(reinterpret_cast<const char*>(data), size);
  if (const size_t end = fen.find_first_of("\r\n"); end != std::string::npos) fen.resize(end);
  Chessboard& cb = orv::fuzz::sharedBoard();
  // Every FEN under both rule sets: standard chess reads KQkq only,
  // Chess960 X-FEN and Shredder-FEN letters too.
  setUpAndWalk(cb, fen, false);
  setUpAndWalk(cb, fen, true);
  cb.chess960 = false;
  cb.reset();
  return 0;
}
