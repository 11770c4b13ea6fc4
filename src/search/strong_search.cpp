#include "search/strong_search.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "hashing/zobrist.h"
#include "search/search_params.h"
#include "search/strong_exchange.h"
#include "search/strong_time.h"
#include "search/thinking.h"
#include "util/output.h"

namespace orv {

namespace {

// The margins and reductions are the table's (search/search_params.h):
// compile-time constants in the default build, the UCI options' values in a
// tuning build.
using namespace param;

// History entries saturate towards +-HISTORY_MAX (each cutoff's bonus is
// HISTORY_BONUS_*). A new search halves them.
constexpr int HISTORY_MAX = 16384;

// A mate found is played once the search has looked this many plies past it.
constexpr int MATE_CONFIRM_PLIES = 4;

// A mate in the reports' pawns, as the classic search scores it.
constexpr float PAWNS_MATE = std::numeric_limits<float>::max();

// The evaluation's value for a position in check: none (it is not read).
constexpr int EVAL_NONE = std::numeric_limits<int16_t>::min();

bool isPawn(char c) { return c == 'p' || c == 'P'; }

// Whether the side has a knight, bishop, rook or queen, from the grid (the
// debug build's check of the search's running counts).
[[maybe_unused]] bool hasPieces(const Chessboard& b, bool white) {
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      const char p = b.board[r][c];
      if (white ? (p == 'n' || p == 'b' || p == 'r' || p == 'q') : (p == 'N' || p == 'B' || p == 'R' || p == 'Q'))
        return true;
    }
  return false;
}

}  // namespace

StrongSearch::StrongSearch(const SearchContext& context) : ctx(context) {}

StrongSearch::~StrongSearch() = default;

void StrongSearch::clear() {
  if (ownTable) ownTable->clear();
  for (auto& r : history) r.fill(0);
  for (auto& r : counterMoves) r.fill(nullptr);
  for (auto& p : plies) p.killers = {};
}

Move* StrongSearch::tableMove(Chessboard& board) {
  StrongTable::Record rec;
  if (table == nullptr || !table->probe(board.getHashKey(), board.movetable, rec) || rec.move == nullptr)
    return nullptr;
  for (Move* m : board.legalMoves())
    if (m == rec.move) return m;
  return nullptr;
}

// Made between searches, outside the tree: a new one only when the
// evaluation chosen or its weights changed.
void StrongSearch::useWeightsInPlay() {
  if (evaluator && evaluatorWeights == ctx.limits.weights && evaluatorKind == ctx.limits.evaluation) return;
  evaluator = makeEvaluator(ctx.limits.evaluation, *ctx.limits.weights);
  evaluatorWeights = ctx.limits.weights;
  evaluatorKind = ctx.limits.evaluation;
}

int StrongSearch::pieceIndex(char c) { return historyPiece(c); }

int StrongSearch::historyOf(const Move* m) const { return history[pieceIndex(m->piece)][toSquare(m)]; }

// Mate scores are stored as distances from the stored position, not from the root.
int StrongSearch::scoreToTable(int s, int ply) {
  if (s >= MATE_BOUND) return s + ply;
  if (s <= -MATE_BOUND) return s - ply;
  return s;
}

int StrongSearch::scoreFromTable(int s, int ply) {
  if (s >= MATE_BOUND) return s - ply;
  if (s <= -MATE_BOUND) return s + ply;
  return s;
}

int StrongSearch::evaluate() {
  Chessboard& b = *ctx.cb;
  const int cp = evaluator->evaluateCentipawns(b);
  return std::clamp(cp, -(MATE_BOUND - 1), MATE_BOUND - 1);
}

// Repetition of a position since the last capture or pawn move (the draw is
// claimed at the first repetition inside the search).
bool StrongSearch::repeated() const {
  const Chessboard& b = *ctx.cb;
  const int n = static_cast<int>(b.movelist.size());
  const int64_t key = b.getHashKey();
  const int limit = std::min(n, b.movenr - 1);
  for (int k = 1; k <= limit; ++k) {
    const Move* m = b.movelist[n - k];
    if (m->capture != '.' || isPawn(m->piece)) return false;
    if (k % 2 == 0 && b.hashKey[b.movenr - 1 - k] == key) return true;
  }
  return false;
}

// Inlined: they run at every move of the search.
[[gnu::always_inline]] inline bool StrongSearch::makeMove(Move* m) {
  Chessboard& b = *ctx.cb;
  if (!b.doMove(m)) return false;
  countPieces(*m, -1);
  evaluator->afterMake(b, *m);
  return true;
}

[[gnu::always_inline]] inline void StrongSearch::unmakeMove() {
  Chessboard& b = *ctx.cb;
  countPieces(*b.movelist.back(), 1);
  b.undoMove();
  evaluator->afterUnmake(b);
}

// A capture of a piece takes it from its side's count, a promotion adds one
// to the mover's; `sign` -1 makes the move, 1 takes it back.
[[gnu::always_inline]] inline void StrongSearch::countPieces(const Move& m, int sign) {
  if (m.capture != '.' && !isPawn(m.capture)) pieces[Chessboard::isWhitePiece(m.capture)] += sign;
  if (m.promote) pieces[Chessboard::isWhitePiece(m.piece)] -= sign;
}

bool StrongSearch::poll() {
  // The main thread's first iteration always ends: it gives the move. A
  // helper (nothing kept, no node limit, no clock) ends at the first stop.
  if (ctx.pollStop(ctx.limits.nodes, pollCountdown, completedDepth >= ctx.limits.keptDepth,
                   [this] { return hardMs > 0 && ctx.timer.elapsed() >= hardMs; }))
    aborted = true;
  return aborted;
}

// ---------------------------------------------------------------------------
// Ordering
// ---------------------------------------------------------------------------

void StrongSearch::rewardQuiet(Move* m, int ply, int depth, MoveRow& row, int quietCount) {
  const int bonus = std::min(HISTORY_BONUS_CAP, HISTORY_BONUS_SCALE * depth * depth);
  auto update = [&](const Move* q, int delta) {
    int32_t& h = history[pieceIndex(q->piece)][toSquare(q)];
    h += delta - h * std::abs(delta) / HISTORY_MAX;
  };
  update(m, bonus);
  for (int i = 0; i < quietCount; ++i)
    if (row.quietsTried[i] != m) update(row.quietsTried[i], -bonus);
  PlyState& here = plies[ply];
  if (here.killers[0] != m) {
    here.killers[1] = here.killers[0];
    here.killers[0] = m;
  }
  if (ply > 0) {
    const Move* previous = plies[ply - 1].move;
    if (previous != nullptr) counterMoves[pieceIndex(previous->piece)][toSquare(previous)] = m;
  }
}

// ---------------------------------------------------------------------------
// The principal-variation search
// ---------------------------------------------------------------------------

int StrongSearch::search(int alpha, int beta, int depth, int ply, bool cutNode) {
  Chessboard& b = *ctx.cb;
  const bool root = ply == 0;
  const bool pvNode = beta - alpha > 1;
  const bool inCheck = b.isCheck();

  // Step 1. The horizon: the quiescence search resolves the captures.
  if (depth <= 0 && !inCheck) return quiescence(alpha, beta, ply);
  if (depth < 1) depth = 1;

  // Step 2. Count the node; every so many nodes look at the clock and `stop`.
  ++ctx.nodes;
  pvLength[ply] = ply;
  if (ply > selDepth) selDepth = ply;
  if (--pollCountdown <= 0 && poll()) return 0;

  if (!root) {
    // Step 3. Draws, and the mate distance: no line can do better than
    // mating at once, nor worse than being mated here.
    const Move* last = b.movelist.empty() ? nullptr : b.movelist.back();
    if (repeated() || b.isDrawByFiftyMoves()) return b.wturn == engineWhite ? -drawScore() : drawScore();
    if (last != nullptr && last->capture != '.' && b.isDrawByInsufMat()) return 0;
    alpha = std::max(alpha, -MATE + ply);
    beta = std::min(beta, MATE - ply - 1);
    if (alpha >= beta) return alpha;
    if (ply >= MAX_PLY - 1) return inCheck ? 0 : evaluate();
  }

  // Step 4. The table: a record deep enough with a fitting bound ends a
  // non-PV node; its move is tried first anyway.
  StrongTable::Record rec;
  const bool hit = table->probe(b.getHashKey(), b.movetable, rec);
  const int ttScore = hit ? scoreFromTable(rec.score, ply) : 0;
  Move* ttMove = hit ? rec.move : nullptr;
  if (!pvNode && hit && rec.depth >= depth &&
      (rec.bound == StrongTable::BOUND_EXACT || (rec.bound == StrongTable::BOUND_LOWER && ttScore >= beta) ||
       (rec.bound == StrongTable::BOUND_UPPER && ttScore <= alpha)))
    return ttScore;

  // Step 5. The static evaluation (the table keeps it), sharpened by a
  // table score whose bound points the right way.
  PlyState& here = plies[ply];
  int staticEval = EVAL_NONE;
  int estimate = EVAL_NONE;
  if (!inCheck) {
    staticEval = hit && rec.eval != EVAL_NONE ? rec.eval : evaluate();
    estimate = staticEval;
    if (hit && (rec.bound == StrongTable::BOUND_EXACT ||
                (rec.bound == StrongTable::BOUND_LOWER && ttScore > staticEval) ||
                (rec.bound == StrongTable::BOUND_UPPER && ttScore < staticEval)))
      estimate = ttScore;
  }
  here.staticEval = staticEval;
  plies[ply + 2].killers = {};
  const bool improving = !inCheck && ply >= 2 && plies[ply - 2].staticEval != EVAL_NONE &&
                         staticEval > plies[ply - 2].staticEval;

  if (!pvNode && !inCheck) {
    // Step 6. Reverse futility: far enough above beta that the opponent's
    // best reply at this depth is not expected to bring it back.
    if (depth <= RFP_MAX_DEPTH && estimate - RFP_MARGIN_PER_PLY * (depth - (improving ? 1 : 0)) >= beta &&
        estimate < MATE_BOUND)
      return estimate;

    // Step 7. Null move: pass; if a reduced search still holds beta, a real
    // move would too.
    const Move* last = ply > 0 ? plies[ply - 1].move : nullptr;
    if (depth >= NULL_MIN_DEPTH && estimate >= beta && last != nullptr && beta > -MATE_BOUND &&
        pieces[b.wturn] > 0) {
      const int r = NULL_BASE_R + depth / NULL_DEPTH_DIVISOR + std::min(NULL_EVAL_MAX_R, (estimate - beta) / NULL_EVAL_DIVISOR);
      const int64_t key = b.getHashKey();
      b.wturn = !b.wturn;
      // The key holds the side to move as one term: passing flips just that.
      b.hashKey[b.movenr - 1] = key ^ WTURN;
      here.move = nullptr;
      const int v = -search(-beta, -beta + 1, depth - 1 - r, ply + 1, !cutNode);
      b.hashKey[b.movenr - 1] = key;
      b.wturn = !b.wturn;
      if (aborted) return 0;
      if (v >= beta) return v >= MATE_BOUND ? beta : v;
    }
  }

  // Step 8. Internal iterative reduction: without a table move the
  // ordering is a guess; search this node a ply shallower.
  if ((pvNode || cutNode) && depth >= IIR_MIN_DEPTH && ttMove == nullptr) --depth;

  // Step 9. The moves: at the root the whole legal list (restricted, and
  // less the lines ranked already) and in check the evasions, elsewhere
  // staged, each stage generated only when the moves before it have not
  // ended the node. No legal move: mate or stalemate (step 14).
  MoveRow& row = rows[ply];
  MovePicker& picker = pickers[ply];
  const Move* previous = ply > 0 ? plies[ply - 1].move : nullptr;
  const MovePicker::Hints hints{ttMove, here.killers[0], here.killers[1],
                                previous != nullptr ? counterMoves[pieceIndex(previous->piece)][toSquare(previous)]
                                                    : nullptr};
  int n = 0;
  if (root || inCheck) {
    // In check the board's evasion gate lists the few legal moves at once.
    n = b.legalMoves(row.moves.data());
    std::copy_n(b.listChecks.begin(), n, row.checks.begin());
  }
  if (root) {
    n = restrictRoot(row.moves.data(), row.checks.data(), n, ctx.limits.rootMoves);
    // A later line of a ranked iteration: the moves ranked before it are out.
    if (!excluded.empty()) {
      int kept = 0;
      for (int i = 0; i < n; ++i) {
        Move* m = row.moves[i];
        if (std::find(excluded.begin(), excluded.end(), m) != excluded.end()) continue;
        row.moves[kept] = m;
        row.checks[kept] = row.checks[i];
        ++kept;
      }
      n = kept;
    }
  }
  if (root || inCheck) {
    if (n == 0) return inCheck ? -MATE + ply : 0;
    picker.startList(b, history, hints, row.moves.data(), row.checks.data(), n, false);
  } else {
    picker.startSearch(b, history, hints);
  }

  assert((pieces[b.wturn] > 0) == hasPieces(b, b.wturn));
  const bool piecesLeft = pieces[b.wturn] > 0;
  int best = -INFINITE_SCORE;
  Move* bestMove = nullptr;
  int moveCount = 0, quietCount = 0;

  // Step 10. The move loop.
  while (Move* m = picker.next()) {
    const bool givesCheck = picker.givesCheck();
    const bool quiet = m->capture == '.' && !m->promote;
    ++moveCount;

    // Step 11. Pruning of moves that are not expected to matter at low
    // depth, once a move has kept the side out of a mate.
    if (!root && best > -MATE_BOUND && piecesLeft) {
      if (quiet && !givesCheck) {
        const int lmpLimit = (LMP_BASE + depth * depth) / (improving ? 1 : 2);
        if (depth <= LMP_MAX_DEPTH && quietCount >= lmpLimit) {
          picker.skipQuietsButChecks();
          continue;
        }
        const int lmrDepth = std::max(0, depth - 1 - lateMoveReductions[std::min(depth, 63)][std::min(moveCount, 63)]);
        if (!inCheck && lmrDepth <= FUTILITY_MAX_DEPTH &&
            staticEval + FUTILITY_BASE + FUTILITY_PER_PLY * lmrDepth <= alpha) {
          // Later moves reduce as much or more, and alpha only rises.
          picker.skipQuietsButChecks();
          continue;
        }
        // A quiet move loses at most its piece: the exchange is worked out
        // only where that could fall below the margin.
        const int quietMargin = -SEE_QUIET_MARGIN * lmrDepth * lmrDepth;
        if (lmrDepth <= SEE_QUIET_MAX_DEPTH && -exchangeValue(m->piece) < quietMargin &&
            picker.exchange() < quietMargin)
          continue;
      } else if (!quiet && depth <= SEE_CAPTURE_MAX_DEPTH && !m->promote &&
                 exchangeValue(m->piece) > exchangeValue(m->capture)) {
        // A capture wins at least its victim less its piece.
        const int captureMargin = -SEE_CAPTURE_MARGIN * depth;
        if (exchangeValue(m->capture) - exchangeValue(m->piece) < captureMargin && picker.exchange() < captureMargin)
          continue;
      }
    }

    if (root) {
      if (ctx.beforeRootMove) ctx.beforeRootMove(rootDepth, moveCount - 1);
      if (ctx.listener) ctx.listener->rootMove(rootDepth, *m, moveCount - 1, n);
    }

    // Step 12. Check extension, kept within twice the iteration's depth.
    const int extension = givesCheck && ply < 2 * rootDepth ? 1 : 0;
    const int newDepth = depth - 1 + extension;

    here.move = m;
    if (!makeMove(m)) continue;
    if (quiet && quietCount < static_cast<int>(row.quietsTried.size()))
      row.quietsTried[quietCount++] = m;

    // Step 13. Principal-variation search with late-move reductions: a
    // later move is first searched with a null window (reduced when
    // quiet), again at full depth if it beats alpha, and with the full
    // window at a PV node if it still does.
    int v = 0;
    if (depth >= LMR_MIN_DEPTH && moveCount > 1 + (pvNode ? 1 : 0) && quiet) {
      int r = lateMoveReductions[std::min(depth, 63)][std::min(moveCount, 63)];
      if (pvNode) --r;
      if (!improving) ++r;
      if (cutNode) ++r;
      if (m == here.killers[0] || m == here.killers[1] || picker.isCounter()) --r;
      if (givesCheck) --r;
      r -= historyOf(m) / LMR_HISTORY_DIVISOR;
      const int reduced = std::clamp(newDepth - r, 1, newDepth);
      v = -search(-alpha - 1, -alpha, reduced, ply + 1, true);
      if (v > alpha && reduced < newDepth && !aborted) v = -search(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
    } else if (!pvNode || moveCount > 1) {
      v = -search(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
    }
    if (pvNode && !aborted && (moveCount == 1 || (v > alpha && (root || v < beta))))
      v = -search(-beta, -alpha, newDepth, ply + 1, false);

    unmakeMove();
    if (aborted) return 0;

    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = m;
        // The line: this move, then the child's.
        auto& line = pvTable[ply];
        const auto& childLine = pvTable[ply + 1];
        line[ply] = m;
        const int childEnd = pvLength[ply + 1];
        for (int j = ply + 1; j < childEnd; ++j) line[j] = childLine[j];
        pvLength[ply] = std::max(childEnd, ply + 1);
        if (root) {
          iterationBest = m;
          // A new leader is news of the best line only.
          if (moveCount > 1 && v < beta && ctx.postThinking && rootDepth > 2 && excluded.empty()) {
            const float pawns = std::abs(v) >= MATE_BOUND ? (v > 0 ? PAWNS_MATE : -PAWNS_MATE)
                                                          : static_cast<float>(v) / 100.0f;
            const float whiteScore = b.wturn ? pawns : -pawns;
            if (ctx.listener)
              ctx.listener->rootLead({rootDepth, whiteScore, ctx.searchedNodes(), ctx.timer.elapsed(), m, moveCount, n,
                                      mateMoves(v)});
            else
              printLine(rootProgressLine(rootDepth, whiteScore, ctx.timer.elapsed(), ctx.searchedNodes(), *m, moveCount, n));
          }
        }
        if (v >= beta) {
          if (quiet) rewardQuiet(m, ply, depth, row, quietCount);
          break;
        }
        alpha = v;
      }
    }
  }

  // Step 14. No legal move: mate or stalemate. Pruning waits until one move
  // has been searched, so otherwise nothing was searched only on a full
  // line (no move could be made); the node keeps alpha.
  if (moveCount == 0) return inCheck ? -MATE + ply : 0;
  if (best == -INFINITE_SCORE) return alpha;

  // A later line's root result is not the root's: it leaves moves out.
  if (root && !excluded.empty()) return best;
  const int bound = best >= beta ? StrongTable::BOUND_LOWER
                                 : (pvNode && bestMove != nullptr ? StrongTable::BOUND_EXACT : StrongTable::BOUND_UPPER);
  table->store(b.getHashKey(), bestMove, scoreToTable(best, ply), staticEval, depth, bound);
  return best;
}

// ---------------------------------------------------------------------------
// Quiescence
// ---------------------------------------------------------------------------

int StrongSearch::quiescence(int alpha, int beta, int ply) {
  Chessboard& b = *ctx.cb;
  ++ctx.qnodes;
  pvLength[ply] = ply;
  if (ply > selDepth) selDepth = ply;
  if (--pollCountdown <= 0 && poll()) return 0;

  const Move* last = b.movelist.empty() ? nullptr : b.movelist.back();
  if (last != nullptr && last->capture != '.' && b.isDrawByInsufMat()) return 0;
  const bool inCheck = b.isCheck();
  if (ply >= MAX_PLY - 1) return inCheck ? 0 : evaluate();

  StrongTable::Record rec;
  const bool hit = table->probe(b.getHashKey(), b.movetable, rec);
  if (hit) {
    const int s = scoreFromTable(rec.score, ply);
    if (rec.bound == StrongTable::BOUND_EXACT || (rec.bound == StrongTable::BOUND_LOWER && s >= beta) ||
        (rec.bound == StrongTable::BOUND_UPPER && s <= alpha))
      return s;
  }

  // Stand pat: out of check the side may decline every capture.
  int best = -MATE + ply;
  int staticEval = EVAL_NONE;
  if (!inCheck) {
    staticEval = hit && rec.eval != EVAL_NONE ? rec.eval : evaluate();
    best = staticEval;
    if (best >= beta) {
      if (!hit) table->store(b.getHashKey(), nullptr, scoreToTable(best, ply), staticEval, 0, StrongTable::BOUND_LOWER);
      return best;
    }
    alpha = std::max(alpha, best);
  }

  // In check every evasion, else the captures and queen promotions.
  MovePicker& picker = pickers[ply];
  Move* tableMove = hit ? rec.move : nullptr;
  if (inCheck) {
    MoveRow& row = rows[ply];
    const int n = b.legalMoves(row.moves.data());
    if (n == 0) return -MATE + ply;
    const Move* previous = ply > 0 ? plies[ply - 1].move : nullptr;
    const MovePicker::Hints hints{tableMove, plies[ply].killers[0], plies[ply].killers[1],
                                  previous != nullptr ? counterMoves[pieceIndex(previous->piece)][toSquare(previous)]
                                                      : nullptr};
    picker.startList(b, history, hints, row.moves.data(), row.checks.data(), n, true);
  } else {
    picker.startQuiescence(b, tableMove);
  }

  Move* bestMove = nullptr;
  while (Move* m = picker.next()) {
    if (!inCheck && !m->promote) {
      // Delta: even the victim for free does not reach alpha.
      if (staticEval + exchangeValue(m->capture) + DELTA_MARGIN <= alpha) continue;
      // A capture that loses material by exchange.
      if (exchangeValue(m->piece) > exchangeValue(m->capture) && staticExchange(b, *m) < 0) continue;
    }
    plies[ply].move = m;
    if (!makeMove(m)) continue;
    const int v = -quiescence(-beta, -alpha, ply + 1);
    unmakeMove();
    if (aborted) return 0;
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = m;
        if (v >= beta) break;
        alpha = v;
      }
    }
  }
  table->store(b.getHashKey(), bestMove, scoreToTable(best, ply), staticEval, 0,
               best >= beta ? StrongTable::BOUND_LOWER : StrongTable::BOUND_UPPER);
  return best;
}

// ---------------------------------------------------------------------------
// Iterative deepening
// ---------------------------------------------------------------------------

// The setting itself on every clock: a draw is worth a fixed small bias, never
// the classic engine's schedule, which quadruples the contempt against a
// short opponent clock and would then rate a dead draw below a lost rook.
bool StrongSearch::prepareTable(int64_t bytes, bool touch, int threads) {
  if (!ownTable || ownTable->bytes() != bytes) {
    // The old table goes first, so that one table is resident at a time;
    // when the new size cannot be had, the old size is asked for again.
    const int64_t before = ownTable ? ownTable->bytes() : 0;
    ownTable.reset();
    table = nullptr;
    for (const int64_t size : {bytes, before}) {
      if (size == 0) break;
      try {
        ownTable = std::make_unique<StrongTable>(size);
        break;
      } catch (const std::bad_alloc&) {
      }
    }
    if (!ownTable || ownTable->bytes() != bytes) {
      table = ownTable.get();
      return false;
    }
    if (touch) touchInParallel(threads, [this](int part, int parts) { ownTable->touch(part, parts); });
  }
  table = ownTable.get();
  return true;
}

int StrongSearch::drawScore() const {
  return static_cast<int>(std::lround(ctx.limits.contemptBase * 100.0f));
}

int StrongSearch::iterate(int depth, int previous) {
  int delta = ASPIRATION_START;
  int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
  if (depth >= ASPIRATION_MIN_DEPTH && std::abs(previous) < MATE_BOUND) {
    alpha = std::max(previous - delta, -INFINITE_SCORE);
    beta = std::min(previous + delta, INFINITE_SCORE);
  }
  for (;;) {
    const int v = search(alpha, beta, depth, 0, false);
    if (aborted) return v;
    if (v <= alpha && alpha > -INFINITE_SCORE) {
      beta = (alpha + beta) / 2;
      alpha = delta > ASPIRATION_GIVE_UP ? -INFINITE_SCORE : std::max(v - delta, -INFINITE_SCORE);
    } else if (v >= beta && beta < INFINITE_SCORE) {
      beta = delta > ASPIRATION_GIVE_UP ? INFINITE_SCORE : std::min(v + delta, INFINITE_SCORE);
    } else {
      return v;
    }
    delta += delta / 2;
  }
}

void StrongSearch::startSearch() {
  ctx.nodes = 0;
  ctx.qnodes = 0;
  aborted = false;
  completedDepth = 0;
  rootScore = 0;
  rootBest = nullptr;
  pollCountdown = ctx.nextPoll();
  pvLength.fill(0);
  pvLine.fill(nullptr);
  pvLineLength = 0;
  for (auto& p : plies) p = PlyState{};
  engineWhite = ctx.cb->wturn;
  pieces = {0, 0};
  for (int r = 2; r <= 9; ++r)
    for (int c = 2; c <= 9; ++c) {
      const char p = ctx.cb->board[r][c];
      if (p != '.' && !isPawn(p) && (p | 0x20) != 'k') ++pieces[Chessboard::isWhitePiece(p)];
    }
  evaluator->startSearch(*ctx.cb);
  // The statistics carry over from move to move, at half weight.
  for (auto& r : history)
    for (auto& h : r) h /= 2;
}

void StrongSearch::report(int depth, int score, std::span<Move* const> line, int number) {
  const Chessboard& b = *ctx.cb;
  const float pawns = std::abs(score) >= MATE_BOUND ? (score > 0 ? PAWNS_MATE : -PAWNS_MATE)
                                                    : static_cast<float>(score) / 100.0f;
  if (number <= 1) ctx.poseval = b.wturn ? pawns : -pawns;
  if (!ctx.postThinking) return;
  IterationReport r;
  r.depth = depth;
  r.selDepth = selDepth;
  r.whiteScore = b.wturn ? pawns : -pawns;
  r.score = pawns;
  r.nodes = ctx.searchedNodes();
  r.elapsedMs = ctx.timer.elapsed();
  r.hashfull = table->hashfull();
  r.pv = line;
  r.mateMoves = mateMoves(score);
  r.line = number;
  if (ctx.listener) r.scoredLine = r.pv;
  sendIteration(r, ctx.listener, ctx.thinkingLine);
}

bool StrongSearch::begin(const SearchLimits& limits, int64_t tableBytes) {
  ctx.limits = limits;
  useWeightsInPlay();
  // The table follows the engine's size (made ready between searches when
  // the size or the search changed; this makes it only when nobody did).
  if (!prepareTable(tableBytes, false, 1)) return false;
  table->newSearch();
  startSearch();

  // The clock: a soft limit for starting iterations, a hard one for cutting them.
  softMs = 0;
  hardMs = 0;
  if (ctx.limits.moveTimeMs > 0) {
    hardMs = ctx.limits.moveTimeMs;
  } else if (ctx.timedGame) {
    const StrongBudget budget = strongBudgetFor(ctx.clock, ctx.cb->movenr);
    softMs = budget.soft;
    hardMs = budget.hard;
  }
  ctx.maximumTime = hardMs > 0 ? hardMs : std::numeric_limits<int32_t>::max();
  return true;
}

Move* StrongSearch::search(int legal, Move* firstLegal) {
  const int lastDepth = ctx.limits.depth ? std::clamp(*ctx.limits.depth, 1, MAX_DEPTH) : MAX_DEPTH;
  const int wanted = std::min({std::max(ctx.limits.lines, 1), MAX_LINES, legal});
  int stable = 0;
  if (wanted > 1) rootBest = rankLines(wanted, lastDepth, firstLegal);
  for (int depth = 1; wanted == 1 && depth <= lastDepth; ++depth) {
    rootDepth = depth;
    selDepth = 0;
    iterationBest = nullptr;
    const Move* before = rootBest;
    const int v = iterate(depth, rootScore);
    if (aborted) {
      // A cut iteration keeps a root move that beat the last one's score.
      if (iterationBest != nullptr) rootBest = iterationBest;
      break;
    }
    completedDepth = depth;
    rootScore = v;
    if (iterationBest != nullptr) rootBest = iterationBest;
    if (rootBest == nullptr) rootBest = firstLegal;
    // The reported line: the root's, or the move alone if the root's line
    // is not the move's (an aspiration pass ended on another move).
    pvLineLength = pvLength[0];
    pvLine.fill(nullptr);
    for (int j = 0; j < pvLineLength; ++j) pvLine[j] = pvTable[0][j];
    if (pvLineLength == 0 || pvLine[0] != rootBest) {
      pvLine.fill(nullptr);
      pvLine[0] = rootBest;
      pvLineLength = 1;
    }
    ctx.computers_move = rootBest;
    ctx.bestSoFar = rootBest;
    report(depth, v, {pvLine.data(), static_cast<std::size_t>(pvLineLength)}, 0);
    if (ctx.afterIteration) ctx.afterIteration(depth);

    // A mate, looked at a few plies past its end, is played.
    if (std::abs(v) >= MATE_BOUND && depth >= MATE - std::abs(v) + MATE_CONFIRM_PLIES) break;
    if (ctx.stop.load()) break;
    if (ctx.limits.nodes > 0 && ctx.searchedNodes() >= ctx.limits.nodes) break;
    if (softMs > 0) {
      const bool changed = before != nullptr && before != rootBest;
      stable = changed ? 0 : stable + 1;
      if (ctx.timer.elapsed() >= static_cast<int64_t>(softMs) * strongSoftPercent(stable, changed) / 100) break;
    }
  }
  if (rootBest == nullptr) rootBest = firstLegal;
  return rootBest;
}

void StrongSearch::takeRootLine(RootLine& into, Move* move, int score) const {
  into.move = move;
  into.score = score;
  into.moves.fill(nullptr);
  into.length = pvLength[0];
  if (into.length == 0 || pvTable[0][0] != move) {
    into.moves[0] = move;
    into.length = 1;
    return;
  }
  std::copy_n(pvTable[0].begin(), into.length, into.moves.begin());
}

// Each iteration ranks the root: line 1 searches every allowed move, line k
// the moves not yet ranked in this iteration, each in an aspiration window
// around its own score of the iteration before. Lines come out nearly in
// order; a stable sort puts them best first. A cut iteration is dropped
// whole: the move played is line 1 of the last ranking reported.
Move* StrongSearch::rankLines(int wanted, int lastDepth, Move* firstLegal) {
  std::array<int, MAX_LINES> previous{};  // the last ranking's scores, by place
  Move* best = nullptr;
  int stable = 0;
  for (int depth = 1; depth <= lastDepth; ++depth) {
    rootDepth = depth;
    selDepth = 0;
    const Move* before = best;
    const int found = lines.rank(wanted, [&](int k, std::span<Move* const> ranked, RootLine& into) {
      excluded = ranked;
      iterationBest = nullptr;
      const int v = iterate(depth, depth > 1 ? previous[k] : 0);
      if (aborted) return LineSearch::Dropped;
      // No move raised alpha only when all are mated: the first stands for them.
      Move* move = iterationBest != nullptr ? iterationBest : rows[0].moves[0];
      takeRootLine(into, move, v);
      return LineSearch::Ranked;
    });
    excluded = {};
    if (aborted) break;
    for (int k = 0; k < found; ++k) previous[k] = lines[k].score;
    const RootLine& first = lines[0];
    completedDepth = depth;
    rootScore = first.score;
    best = first.move;
    pvLine = first.moves;
    pvLineLength = first.length;
    ctx.computers_move = best;
    ctx.bestSoFar = best;
    for (int k = 0; k < found; ++k) {
      const RootLine& l = lines[k];
      report(depth, l.score, {l.moves.data(), static_cast<std::size_t>(l.length)}, k + 1);
    }
    if (ctx.afterIteration) ctx.afterIteration(depth);

    // Every line a mate, looked at a few plies past its end: nothing to add.
    bool allMates = true;
    for (int k = 0; k < found; ++k) {
      const int v = std::abs(lines[k].score);
      allMates = allMates && v >= MATE_BOUND && depth >= MATE - v + MATE_CONFIRM_PLIES;
    }
    if (allMates) break;
    if (ctx.stop.load()) break;
    if (ctx.limits.nodes > 0 && ctx.searchedNodes() >= ctx.limits.nodes) break;
    if (softMs > 0) {
      const bool changed = before != nullptr && before != best;
      stable = changed ? 0 : stable + 1;
      if (ctx.timer.elapsed() >= static_cast<int64_t>(softMs) * strongSoftPercent(stable, changed) / 100) break;
    }
  }
  return best != nullptr ? best : firstLegal;
}

void StrongSearch::runHelper(const SearchLimits& limits, StrongTable* shared, int threadNumber) {
  table = shared;
  if (table == nullptr) return;
  ctx.limits = limits;
  useWeightsInPlay();
  startSearch();
  hardMs = 0;
  // Every second helper starts a ply deeper: the threads spread over two depths.
  const int lastDepth = ctx.limits.depth ? std::clamp(*ctx.limits.depth, 1, MAX_DEPTH) : MAX_DEPTH;
  for (int depth = 1 + threadNumber % 2; depth <= lastDepth && !ctx.stop.load(std::memory_order_relaxed); ++depth) {
    rootDepth = depth;
    iterationBest = nullptr;
    const int v = iterate(depth, rootScore);
    if (aborted) break;
    rootScore = v;
    completedDepth = depth;
  }
  ctx.publishedNodes.store(ctx.nodes + ctx.qnodes, std::memory_order_relaxed);
}

}  // namespace orv
