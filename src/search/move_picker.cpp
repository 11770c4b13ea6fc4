#include "search/move_picker.h"

#include <utility>

#include "search/strong_exchange.h"

namespace orv {

namespace {

[[nodiscard]] bool isUnderpromotion(const Move* m) { return m->promote && (m->promotion | 0x20) != 'q'; }

// Victim first, then the cheaper attacker; a queen promotion counts as
// winning the queen less the pawn.
[[nodiscard]] int32_t victimThenAttacker(const Move* m) {
  const int victim = m->capture != '.' ? exchangeValue(m->capture) : 0;
  const int gain = victim + (m->promote && !isUnderpromotion(m) ? 800 : 0);
  return gain * 16 - exchangeValue(m->piece) / 100;
}

// A capture or promotion that keeps its material: the attacker is worth no
// more than the victim, it promotes, or the exchange on the square holds
// (its value, when worked out, goes to `exchange`).
[[nodiscard]] bool holdsExchange(const Chessboard& b, const Move* m, int32_t& exchange) {
  if (exchangeValue(m->piece) <= (m->capture != '.' ? exchangeValue(m->capture) : 0) || m->promote) return true;
  exchange = staticExchange(b, *m);
  return exchange >= 0;
}

}  // namespace

// What every start sets alike: the first stage, and nothing handed out yet.
void MovePicker::restart(Stage first, bool inQuiescence) {
  stage = first;
  quiescence = inQuiescence;
  checksOnly = false;
  checkSquaresKnown = false;
  counterGiven = false;
  current = nullptr;
  cursor = end = badCursor = badEnd = 0;
}

void MovePicker::startSearch(Chessboard& b, const HistoryTable& h, const Hints& given) {
  board = &b;
  history = &h;
  hints = given;
  // Killers and the counter-move are quiet moves by how they are kept; a
  // hint equal to an earlier one is dropped so that no move comes twice.
  if (hints.killer1 == hints.tableMove) hints.killer1 = nullptr;
  if (hints.killer2 == hints.tableMove || hints.killer2 == hints.killer1) hints.killer2 = nullptr;
  if (hints.counter == hints.tableMove || hints.counter == hints.killer1 || hints.counter == hints.killer2)
    hints.counter = nullptr;
  restart(Stage::TableMove, false);
}

void MovePicker::startQuiescence(Chessboard& b, Move* tableMove) {
  board = &b;
  history = nullptr;
  hints = Hints{};
  // Only a capture or a queen promotion is a quiescence move.
  if (tableMove != nullptr && (tableMove->capture != '.' || (tableMove->promote && !isUnderpromotion(tableMove))))
    hints.tableMove = tableMove;
  restart(Stage::TableMove, true);
}

void MovePicker::startList(Chessboard& b, const HistoryTable& h, const Hints& given, Move** listMoves, bool* checks,
                           int n, bool inQuiescence) {
  board = &b;
  history = &h;
  hints = given;
  restart(Stage::List, inQuiescence);
  list = listMoves;
  listChecks = checks;
  listIndex = -1;
  cursor = 0;
  end = n;
  for (int i = 0; i < n; ++i) {
    const Move* m = list[i];
    int32_t key;
    if (m == hints.tableMove) {
      key = KEY_TABLE_MOVE;
    } else if (m->capture != '.' || m->promote) {
      const int32_t order = victimThenAttacker(m);
      if (isUnderpromotion(m)) key = KEY_UNDERPROMOTION + (m->capture != '.' ? exchangeValue(m->capture) : 0);
      else if (int32_t unused = 0; quiescence || holdsExchange(b, m, unused)) key = KEY_GOOD_CAPTURE + order;
      else key = KEY_BAD_CAPTURE + order;
    } else if (m == hints.killer1) {
      key = KEY_KILLER_1;
    } else if (m == hints.killer2) {
      key = KEY_KILLER_2;
    } else if (m == hints.counter) {
      key = KEY_COUNTER;
    } else {
      key = h[historyPiece(m->piece)][destinationSquare(m)];
    }
    keys[i] = key;
  }
}

void MovePicker::makeCaptures() {
  Move** generated = moves.data();
  const int n = board->captureMoves(generated, !quiescence);
  end = 0;
  badEnd = 0;
  for (int i = 0; i < n; ++i) {
    Move* m = generated[i];
    if (m == hints.tableMove) continue;
    const int32_t order = victimThenAttacker(m);
    if (quiescence) {
      // A capture by a piece worth more than its victim, on a square the
      // opponent defends as often as we attack it, is left out unexamined.
      if (!m->promote && !m->enpassant && exchangeValue(m->piece) > exchangeValue(m->capture) &&
          (m->piece > 'a' ? board->bthreats : board->wthreats)[m->drow][m->dcol] >=
              (m->piece > 'a' ? board->wthreats : board->bthreats)[m->drow][m->dcol])
        continue;
      moves[end] = m;
      exchanges[end] = UNKNOWN_EXCHANGE;
      keys[end++] = order;
    } else if (isUnderpromotion(m)) {
      bad[badEnd] = m;
      badExchanges[badEnd] = UNKNOWN_EXCHANGE;
      badKeys[badEnd++] = KEY_UNDERPROMOTION + (m->capture != '.' ? exchangeValue(m->capture) : 0);
    } else if (int32_t exchange = UNKNOWN_EXCHANGE; holdsExchange(*board, m, exchange)) {
      moves[end] = m;
      exchanges[end] = exchange;
      keys[end++] = order;
    } else {
      bad[badEnd] = m;
      badExchanges[badEnd] = exchange;
      badKeys[badEnd++] = KEY_BAD_CAPTURE + order;
    }
  }
  cursor = 0;
  badCursor = 0;
}

void MovePicker::makeQuiets() {
  const int n = board->quietMoves(moves.data());
  end = 0;
  for (int i = 0; i < n; ++i) {
    Move* m = moves[i];
    if (isHint(m)) continue;
    moves[end] = m;
    keys[end++] = (*history)[historyPiece(m->piece)][destinationSquare(m)];
  }
  cursor = 0;
}

Move* MovePicker::pickBest(Move** from, int32_t* order, int& at, int stop) {
  int best = at;
  for (int j = at + 1; j < stop; ++j)
    if (order[j] > order[best]) best = j;
  if (best != at) {
    std::swap(from[at], from[best]);
    std::swap(order[at], order[best]);
  }
  return from[at++];
}

Move* MovePicker::pickBest(Move** from, int32_t* order, int32_t* values, int& at, int stop) {
  int best = at;
  for (int j = at + 1; j < stop; ++j)
    if (order[j] > order[best]) best = j;
  if (best != at) {
    std::swap(from[at], from[best]);
    std::swap(order[at], order[best]);
    std::swap(values[at], values[best]);
  }
  return from[at++];
}

bool MovePicker::usableHint(Move* m) {
  return m != nullptr && m->capture == '.' && !m->promote && board->isPseudoLegal(m) && wantedQuiet(m) &&
         board->leavesKingSafe(m);
}

Move* MovePicker::next() {
  counterGiven = false;
  for (;;) {
    switch (stage) {
      case Stage::TableMove:
        stage = Stage::MakeCaptures;
        if (hints.tableMove != nullptr && board->isPseudoLegal(hints.tableMove) &&
            board->leavesKingSafe(hints.tableMove))
          return give(hints.tableMove);
        break;
      case Stage::MakeCaptures:
        makeCaptures();
        stage = quiescence ? Stage::QuiescenceCaptures : Stage::GoodCaptures;
        break;
      case Stage::GoodCaptures:
      case Stage::QuiescenceCaptures:
        while (cursor < end) {
          Move* m = pickBest(moves.data(), keys.data(), exchanges.data(), cursor, end);
          if (board->leavesKingSafe(m)) return give(m, exchanges[cursor - 1]);
        }
        if (stage == Stage::QuiescenceCaptures) {
          stage = Stage::Done;
          break;
        }
        stage = Stage::Killer1;
        break;
      case Stage::Killer1:
        stage = Stage::Killer2;
        if (usableHint(hints.killer1)) return giveQuiet(hints.killer1);
        break;
      case Stage::Killer2:
        stage = Stage::Counter;
        if (usableHint(hints.killer2)) return giveQuiet(hints.killer2);
        break;
      case Stage::Counter:
        stage = Stage::MakeQuiets;
        if (usableHint(hints.counter)) {
          giveQuiet(hints.counter);
          counterGiven = true;
          return hints.counter;
        }
        break;
      case Stage::MakeQuiets:
        makeQuiets();
        stage = Stage::Quiets;
        break;
      case Stage::Quiets:
        while (cursor < end) {
          // Checks only: the rest in the order they stand.
          Move* m = checksOnly ? moves[cursor++] : pickBest(moves.data(), keys.data(), cursor, end);
          if (wantedQuiet(m) && board->leavesKingSafe(m)) return giveQuiet(m);
        }
        stage = Stage::BadCaptures;
        break;
      case Stage::BadCaptures:
        while (badCursor < badEnd) {
          Move* m = pickBest(bad.data(), badKeys.data(), badExchanges.data(), badCursor, badEnd);
          if (board->leavesKingSafe(m)) return give(m, badExchanges[badCursor - 1]);
        }
        stage = Stage::Done;
        break;
      case Stage::List: {
        if (cursor >= end) {
          stage = Stage::Done;
          break;
        }
        const int i = cursor;
        int best = i;
        for (int j = i + 1; j < end; ++j)
          if (keys[j] > keys[best]) best = j;
        if (best != i) {
          std::swap(list[i], list[best]);
          std::swap(keys[i], keys[best]);
          std::swap(listChecks[i], listChecks[best]);
        }
        listIndex = i;
        ++cursor;
        counterGiven = keys[i] == KEY_COUNTER;
        return give(list[i]);
      }
      case Stage::Done:
        return nullptr;
    }
  }
}

int MovePicker::exchange() {
  if (currentExchange == UNKNOWN_EXCHANGE) currentExchange = staticExchange(*board, *current);
  return currentExchange;
}

bool MovePicker::givesCheck() {
  if (stage == Stage::List) return listChecks[listIndex];
  if (!checkKnown) {
    checkValue = board->givesCheckQuick(current);
    checkKnown = true;
  }
  return checkValue;
}

}  // namespace orv
