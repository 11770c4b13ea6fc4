#pragma once
// MovePicker: the strong search's moves of one node, one at a time, best
// expected first, each generated only once the moves before it have failed
// to end the node. The stages:
//   1. the table move, checked against the position before anything is
//      generated;
//   2. captures and queen promotions that do not lose material by
//      exchange, by victim and then attacker;
//   3. the two killers and the counter-move, checked the same way;
//   4. quiet moves by history;
//   5. the captures that lose material, then the underpromotions.
// Every move is legal when handed out; whether it gives check is worked
// out then, for that move only. The quiescence search takes the table move
// if it is a capture and then the captures and queen promotions by victim
// (it judges their exchanges itself). A list handed in whole (the root's,
// and the evasions of a position in check, which the board's evasion gate
// lists cheaply) is ordered by the same keys, picked from the whole list.
#include <array>
#include <cstdint>

#include "board/chessboard.h"

namespace orv {

// The history's row of a piece letter: pawn, knight, bishop, rook, queen,
// king, white 0-5, black 6-11 (anything else counts as a king).
inline constexpr std::array<uint8_t, 256> HISTORY_PIECE = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int i;
    switch (c | 0x20) {
      case 'p': i = 0; break;
      case 'n': i = 1; break;
      case 'b': i = 2; break;
      case 'r': i = 3; break;
      case 'q': i = 4; break;
      default: i = 5; break;
    }
    t[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c > 'a' ? i : i + 6);
  }
  return t;
}();
[[nodiscard]] inline int historyPiece(char c) { return HISTORY_PIECE[static_cast<unsigned char>(c)]; }
// A move's destination square number, read from its packed squares.
[[nodiscard]] inline int destinationSquare(const Move* m) { return m->fromTo & 63; }

// History by moving piece (12) and destination square.
using HistoryTable = std::array<std::array<int32_t, 64>, 12>;

class MovePicker {
 public:
  // Ordering keys of the whole-list form, highest first.
  static constexpr int32_t KEY_TABLE_MOVE = 1 << 30;
  static constexpr int32_t KEY_GOOD_CAPTURE = 1 << 28;
  static constexpr int32_t KEY_KILLER_1 = 1 << 27;
  static constexpr int32_t KEY_KILLER_2 = (1 << 27) - 1;
  static constexpr int32_t KEY_COUNTER = 1 << 26;
  static constexpr int32_t KEY_BAD_CAPTURE = -(1 << 24);
  static constexpr int32_t KEY_UNDERPROMOTION = -(1 << 25);

  // What the main search knows of a node before its moves: the table move
  // (any stored move, checked here), the killers and counter-move, the
  // history. All may be null but the board and the history.
  struct Hints {
    Move* tableMove = nullptr;
    Move* killer1 = nullptr;
    Move* killer2 = nullptr;
    Move* counter = nullptr;
  };

  // The staged moves of a main-search node on `board`.
  void startSearch(Chessboard& board, const HistoryTable& history, const Hints& hints);
  // The staged moves of a quiescence node out of check.
  void startQuiescence(Chessboard& board, Move* tableMove);
  // A whole legal list with its check flags (both kept by the caller and
  // reordered in place as moves are picked), `quiescence` judging no
  // capture by exchange.
  void startList(Chessboard& board, const HistoryTable& history, const Hints& hints, Move** moves, bool* checks,
                 int n, bool quiescence);

  // The next move, legal, or null when there are no more.
  Move* next();
  // Whether the move next() last gave checks the opponent.
  [[nodiscard]] bool givesCheck();
  // Whether the move next() last gave came as the counter-move.
  [[nodiscard]] bool isCounter() const { return counterGiven; }
  // From now on the quiet moves (killers and counter-move among them) that
  // give no check are left out: the search prunes every one of them from
  // here on (late-move and futility pruning hold once they hold). The
  // whole-list form is left as it is.
  void skipQuietsButChecks() { checksOnly = true; }
  // staticExchange of the move next() last gave; the captures' come from
  // their ordering, worked out once.
  [[nodiscard]] int exchange();

 private:
  enum class Stage : uint8_t {
    TableMove,
    MakeCaptures,
    GoodCaptures,
    Killer1,
    Killer2,
    Counter,
    MakeQuiets,
    Quiets,
    BadCaptures,
    QuiescenceCaptures,
    List,
    Done,
  };
  void restart(Stage first, bool inQuiescence);
  static constexpr int SIZE = Chessboard::MAX_PSEUDO_MOVES + 1;

  // The capture key (victim, then attacker) and whether it holds its exchange.
  [[nodiscard]] static int32_t captureOrder(const Move* m);
  void makeCaptures();
  void makeQuiets();
  // The best-keyed move of moves[cursor, end), swapped to the cursor and taken.
  Move* pickBest(Move** moves, int32_t* keys, int& cursor, int end);
  // The same, carrying each move's exchange value along.
  Move* pickBest(Move** moves, int32_t* keys, int32_t* exchanges, int& cursor, int end);
  // A hint that is playable here and not handed out already.
  [[nodiscard]] bool usableHint(Move* m);
  [[nodiscard]] bool isHint(const Move* m) const {
    return m == hints.tableMove || m == hints.killer1 || m == hints.killer2 || m == hints.counter;
  }
  Move* give(Move* m, int exchangeValue = UNKNOWN_EXCHANGE) {
    current = m;
    checkKnown = false;
    currentExchange = exchangeValue;
    return m;
  }
  static constexpr int UNKNOWN_EXCHANGE = -1 << 30;
  // A quiet move the checks-only mode lets through: one that gives check.
  [[nodiscard]] bool wantedQuiet(const Move* m) {
    if (!checksOnly) return true;
    if (!checkSquaresKnown) {
      checkSquares = board->checkSquares();
      checkSquaresKnown = true;
    }
    checkValue = board->givesCheckFrom(m, checkSquares);
    return checkValue;
  }
  Move* giveQuiet(Move* m) {
    give(m);
    checkKnown = checksOnly;
    return m;
  }

  Chessboard* board = nullptr;
  const HistoryTable* history = nullptr;
  Hints hints;
  Stage stage = Stage::Done;
  bool quiescence = false;
  bool counterGiven = false;
  bool checksOnly = false;
  // The check squares of the node, once the checks-only mode asks for them.
  bool checkSquaresKnown = false;
  Chessboard::CheckSquares checkSquares;
  // Whether the move last handed out gives check, once worked out.
  bool checkKnown = false;
  bool checkValue = false;
  // The move last handed out and, in the whole-list form, its index.
  Move* current = nullptr;
  int listIndex = -1;
  // Moves of the stage in hand (captures, then quiets) and the bad captures
  // set aside until the quiets are done.
  std::array<Move*, SIZE> moves{};
  std::array<int32_t, SIZE> keys{};
  std::array<int32_t, SIZE> exchanges{};  // the captures' exchange values, if worked out
  int cursor = 0, end = 0;
  std::array<Move*, SIZE> bad{};
  std::array<int32_t, SIZE> badKeys{};
  std::array<int32_t, SIZE> badExchanges{};
  int currentExchange = UNKNOWN_EXCHANGE;
  int badCursor = 0, badEnd = 0;
  // The whole-list form's caller-owned list.
  Move** list = nullptr;
  bool* listChecks = nullptr;
};

}  // namespace orv
