#include "search/orv.h"

#include <chrono>
#include <algorithm>
#include <exception>
#include <new>

#include "eval/evaluation.h"
#include "hashing/zobrist.h"
#include "search/thinking.h"
#include "util/output.h"

namespace orv {

namespace {

uint32_t wallClockSeed() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool isPawn(char c) { return c == 'p' || c == 'P'; }

}  // namespace

// A helper thread's own board and engine (see setThreads).
struct Orv::Helper {
  Chessboard board;
  Orv engine;
  std::thread thread;
  Helper(const std::string& tableDir, const Settings& settings) : board(tableDir), engine(settings) {}
};

Orv::~Orv() { stopHelpers(); }

Orv::Orv(const Settings& settings)
    : conf(settings),
      htable64(1),
      hashpool(htable64.getMod()),
      generator(wallClockSeed()),
      contempt(settings.contempt),
      contemptBase(settings.contempt),
      postThinking(settings.postThinking) {
  if (!resizeTable(settings.hashsize)) {
    const int32_t fallback = Settings{}.hashsize;
    printLine("Error: no memory for a hash table of " + std::to_string(settings.hashsize) +
              " entries; using " + std::to_string(fallback));
    if (!resizeTable(fallback)) conf.hashsize = 1;
  }
  if (conf.useBook) book.load(conf.book);
}

void Orv::set(Chessboard& board, int depth) {
  cb = &board;
  comdepth = depth;
  depthLimit = depth;
  stop.store(false);
  done.store(false);
}

void Orv::setTime(int orvsTime, int oppTime, int moves, int base, int inc) {
  clock.orvsTime = orvsTime;
  clock.oppTime = oppTime;
  clock.time_moves = moves;
  clock.time_base = base;
  clock.time_inc = inc;
  timedGame = true;
}

bool Orv::resizeTable(int32_t hashsize) {
  try {
    if (sharedTable) {
      // Several threads: the shared form, with the same memory.
      sharedTable = std::make_unique<SharedTable>(tableBytes(hashsize));
      shared = sharedTable.get();
      for (auto& h : helpers) h->engine.shared = shared;
      conf.hashsize = hashsize;
      return true;
    }
    Hashtable64<HashValue> table(hashsize);
    HashValPool pool(table.getMod());
    htable64 = std::move(table);
    hashpool = std::move(pool);
  } catch (const std::bad_alloc&) {
    return false;
  }
  conf.hashsize = hashsize;
  return true;
}

int64_t Orv::tableBytes(int32_t hashsize) {
  const int mod = Hashtable64<HashValue>::getPrime(Hashtable64<HashValue>::getNotPowerOfTwo(hashsize));
  return static_cast<int64_t>(mod) * TABLE_BYTES_PER_BUCKET;
}

int32_t Orv::hashsizeForBytes(int64_t bytes) {
  // The bucket count never falls as the size grows: search for the last
  // size that fits.
  int32_t lo = 1, hi = std::numeric_limits<int32_t>::max() / 2;
  if (tableBytes(hi) <= bytes) return hi;
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (tableBytes(mid) <= bytes) lo = mid;
    else hi = mid;
  }
  return lo;
}

int Orv::hashfull() const {
  if (shared) return shared->hashfull();
  const int size = hashpool.getSize();
  if (size <= 0 || hashpool.extraInUse() > 0) return 1000;
  return static_cast<int>(static_cast<int64_t>(hashpool.used()) * 1000 / size);
}

int Orv::restrictRoot(Move** list, int n) {
  int kept = 0;
  bool* checks = cb->listChecks.data();
  for (int i = 0; i < n; ++i) {
    bool allowed = false;
    for (int j = 0; j < rootMoveCount && !allowed; ++j) allowed = rootMoves[j] == list[i];
    if (allowed) {
      checks[kept] = checks[i];
      list[kept++] = list[i];
    }
  }
  if (kept < n) list[kept] = nullptr;
  return kept;
}

int32_t Orv::getMaxTime(int32_t myTime, int32_t oppTime) {
  maximumTime = maxTimeFor(clock, myTime, oppTime, cb->movenr, cb->wturn, poseval);
  return maximumTime;
}

float Orv::evaluation() { return orv::evaluation(*cb, weights, ps, castle, topcaller); }

// ---------------------------------------------------------------------------
// Thread body and recovery
// ---------------------------------------------------------------------------

void Orv::run() {
  rootMovenr = cb->movenr;
  rootWturn = cb->wturn;
  rootKey = cb->getHashKey();
  try {
    getMove();
  } catch (const std::exception& e) {
    recoverFromFailure(e.what());
  } catch (...) {
    recoverFromFailure("unknown failure");
  }
}

// A failure mid-search may leave trial moves (or a null move) on the board.
// Take them back, make sure bestSoFar is a legal move of the root position,
// and let the front end go on.
void Orv::recoverFromFailure(const char* what) {
  try {
    printError(std::string("search aborted: ") + what);
    Chessboard& b = *cb;
    while (b.movenr > rootMovenr && !b.movelist.empty()) b.undoMove();
    b.wturn = rootWturn;
    b.hashKey[b.movenr - 1] = rootKey;
    Move** list = movelists[0].data();
    const int n = b.legalMoves(list);
    bool found = false;
    for (int i = 0; i < n; ++i)
      if (list[i] == bestSoFar) found = true;
    if (!found) bestSoFar = n > 0 ? list[0] : nullptr;
  } catch (...) {
  }
  done.store(true);
}

// ---------------------------------------------------------------------------
// Iterative deepening
// ---------------------------------------------------------------------------

Move* Orv::getMove() {
  Chessboard& b = *cb;
  // Clock set-up: contempt, counters, stopwatch, budget.
  if (timedGame) contempt = contemptFor(clock, contemptBase, contempt, b.whiteMaterial + b.blackMaterial);
  nodes = 0;
  qnodes = 0;
  deepestPly = 0;
  timer.reset();
  if (moveTimeLimit > 0) {
    maximumTime = moveTimeLimit;
  } else if (timedGame) {
    getMaxTime(clock.orvsTime, clock.oppTime);
  } else {
    maximumTime = std::numeric_limits<int32_t>::max();
  }
  done.store(false);
  aborted = false;
  pollCountdown = nextPoll();
  thinkingLine = "Thinking...";

  // Opening book.
  if (conf.useBook && b.movenr < 24 && rootMoveCount == 0) {
    if (Book::Hit hit = book.probe(b, generator)) {
      bestSoFar = hit.move;
      poseval = 0.0f;
      bookmove = true;
      if (postThinking) {
        if (listener) listener->bookMove(*hit.move, hit.weight);
        else printLine(Book::bookLine(*hit.move, hit.weight));
      }
      done.store(true);
      return bestSoFar;
    }
  }
  bookmove = false;

  // A single legal move needs no search; none at all is the caller's error.
  Move** rootList = movelists[0].data();
  int legal = b.legalMoves(rootList);
  if (rootMoveCount > 0 && legal > 0) {
    const int kept = restrictRoot(rootList, legal);
    if (kept > 0) legal = kept;
  }
  if (legal <= 1) {
    bestSoFar = legal == 1 ? rootList[0] : nullptr;
    done.store(true);
    return bestSoFar;
  }
  Move* const firstLegal = rootList[0];

  topcaller = b.wturn;
  if (shared) {
    shared->clear();
  } else {
    htable64.clear();
    hashpool.reset();
  }
  history.clear();
  evalCache.clear();
  // The helpers search until this search ends, however it ends.
  struct HelperRun {
    Orv& main;
    ~HelperRun() { main.stopHelpers(); }
  } helperRun{*this};
  startHelpers();

  const int lastDepth = depthLimit < 2 ? 2 : (depthLimit > MAX_PLY ? MAX_PLY : depthLimit);
  for (int i = 2; i <= lastDepth; ++i) {
    comdepth = i;
    castle = 0.0f;
    rootHasMove = false;
    const float score = abe(i, -INFINITE, INFINITE, i, 0.0f, false, false, false);
    // Cut before any root move of this iteration raised alpha: nothing of it
    // is kept, and the last completed iteration's move, score and line stand.
    if (aborted && !rootHasMove) {
      // Only a node limit cuts depth 2: no move of this search is known yet.
      if (i == 2) computers_move = firstLegal;
      break;
    }
    poseval = b.wturn ? score : -score;
    if (computers_move == nullptr) computers_move = firstLegal;
    // The shared instance itself, not a copy: the front end plays it and the
    // board's history keeps the pointer.
    bestSoFar = computers_move;
    if (postThinking) printIterationLine(i);
    if (afterIteration) afterIteration(i);
    if (poseval == INFINITE || poseval == -INFINITE) {
      stopHelpers();
      done.store(true);
      return computers_move;
    }
    if (stop.load()) break;
    if (nodeLimit > 0 && searchedNodes() >= nodeLimit) break;
    if (timer.elapsed() > maximumTime && i > 3) break;
  }
  bestSoFar = computers_move;
  stopHelpers();
  done.store(true);
  return computers_move;
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

bool Orv::setThreads(int n, const std::string& tableDir) {
  n = std::clamp(n, 1, MAX_THREADS);
  if (n == threadCount()) return true;
  try {
    // The table changes form first: the shared one with the memory the
    // settings give the table, or the chained one again.
    if (n > 1 && !sharedTable) {
      auto table = std::make_unique<SharedTable>(tableBytes(conf.hashsize));
      const int32_t size = conf.hashsize;
      htable64 = Hashtable64<HashValue>(1);
      hashpool = HashValPool(htable64.getMod());
      conf.hashsize = size;
      sharedTable = std::move(table);
      shared = sharedTable.get();
    } else if (n == 1 && sharedTable) {
      Hashtable64<HashValue> table(conf.hashsize);
      HashValPool pool(table.getMod());
      sharedTable.reset();
      shared = nullptr;
      htable64 = std::move(table);
      hashpool = std::move(pool);
    }
    Settings helperConf = conf;
    helperConf.useBook = false;
    helperConf.hashsize = 1;  // a helper uses the shared table only
    while (threadCount() > n) helpers.pop_back();
    while (threadCount() < n) {
      auto h = std::make_unique<Helper>(tableDir, helperConf);
      h->engine.isHelper = true;
      h->engine.helperIndex = threadCount();
      h->engine.postThinking = false;
      helpers.push_back(std::move(h));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (auto& h : helpers) h->engine.shared = shared;
  return true;
}

void Orv::startHelpers() {
  for (auto& hp : helpers) {
    Helper& h = *hp;
    Orv& e = h.engine;
    h.board.copyPositionFrom(*cb);
    e.cb = &h.board;
    e.shared = shared;
    e.conf.useNullMove = conf.useNullMove;
    e.conf.useLMR = conf.useLMR;
    e.conf.useFutility = conf.useFutility;
    e.conf.bestMovesDepth = conf.bestMovesDepth;
    e.weights = weights;
    e.sort = sort;
    e.contempt = contempt;
    e.contemptBase = contemptBase;
    e.depthLimit = depthLimit;
    e.rootMoveCount = rootMoveCount;
    for (int i = 0; i < rootMoveCount; ++i) e.rootMoves[i] = h.board.movetable.byId(rootMoves[i]->id);
    e.stop.store(false);
    e.publishedNodes.store(0, std::memory_order_relaxed);
    h.thread = std::thread([&e] { e.runHelper(); });
  }
}

void Orv::stopHelpers() {
  for (auto& h : helpers) h->engine.stop.store(true);
  for (auto& h : helpers)
    if (h->thread.joinable()) h->thread.join();
}

int64_t Orv::helperNodes() const {
  int64_t sum = 0;
  for (const auto& h : helpers) sum += h->engine.publishedNodes.load(std::memory_order_relaxed);
  return sum;
}

// A helper's search: the main thread's iterations without the clock, the
// book or any output, until the main thread says stop. Every second helper
// starts one ply deeper, so that the threads spread over two depths and
// fill the table ahead of the main thread instead of repeating its work.
void Orv::runHelper() {
  try {
    Chessboard& b = *cb;
    nodes = 0;
    qnodes = 0;
    deepestPly = 0;
    maximumTime = std::numeric_limits<int32_t>::max();
    aborted = false;
    pollCountdown = STOP_POLL_NODES;
    topcaller = b.wturn;
    currmove = nullptr;
    history.clear();
    evalCache.clear();
    const int lastDepth = depthLimit < 2 ? 2 : (depthLimit > MAX_PLY ? MAX_PLY : depthLimit);
    for (int i = 2 + helperIndex % 2; i <= lastDepth && !stop.load(std::memory_order_relaxed); ++i) {
      comdepth = i;
      castle = 0.0f;
      rootHasMove = false;
      abe(i, -INFINITE, INFINITE, i, 0.0f, false, false, false);
      if (aborted) break;
    }
    // An unwound line may leave trial moves on the board: the next search
    // copies its root afresh anyway.
  } catch (...) {
  }
  publishedNodes.store(nodes + qnodes, std::memory_order_relaxed);
}

void Orv::clearTable() {
  if (shared) {
    shared->clear();
  } else {
    htable64.clear();
    hashpool.reset();
  }
}

Move* Orv::tableMove(Chessboard& board) {
  if (shared) {
    HashValue copy;
    return shared->probe(board.getHashKey(), board.movetable, copy) ? copy.move : nullptr;
  }
  const HashValue* e = htable64.get(board.getHashKey());
  return e != nullptr ? e->move : nullptr;
}

std::span<Move* const> Orv::bestline() {
  if (bookmove) return {};
  Chessboard& b = *cb;
  const int len = comdepth < 0 ? 0 : (comdepth > MAX_PLY ? MAX_PLY : comdepth);
  for (int j = 0; j < len; ++j) line[j] = nullptr;
  int made = 0;
  for (int j = 0; j < len; ++j) {
    HashValue copy;
    HashValue* e = shared ? (shared->probe(b.getHashKey(), b.movetable, copy) ? &copy : nullptr)
                          : htable64.get(b.getHashKey());
    if (e == nullptr || e->move == nullptr) break;
    // A stored move always fits its own position; the test guards the board
    // and the line against a position of another placement with the same key.
    if (!b.isLegalMove(e->move)) break;
    line[j] = e->move;
    if (!b.doMove(e->move)) break;
    ++made;
  }
  for (int j = 0; j < made; ++j) b.undoMove();
  return {line.data(), static_cast<std::size_t>(len)};
}

std::span<Move* const> Orv::scoredLine(Move* first, float score) {
  Chessboard& b = *cb;
  const bool mate = score == INFINITE || score == -INFINITE;
  const bool rootMated = score == -INFINITE;
  uciLine.fill(nullptr);
  int made = 0;
  Move* next = first;
  while (made < MAX_PLY && next != nullptr) {
    bool legal = false;
    for (Move* m : b.legalMoves()) legal = legal || m == next;
    if (!legal || !b.doMove(next)) break;
    uciLine[made++] = next;
    next = tableMove(b);
    if (mate && b.checkMate() == 1) break;
    // The side that is mated plays on with any move where the table has none.
    const bool matedToMove = (made % 2 == 0) == rootMated;
    if (mate && matedToMove && next == nullptr) {
      const std::vector<Move*> moves = b.legalMoves();
      if (!moves.empty()) next = moves.front();
    }
  }
  for (int j = 0; j < made; ++j) b.undoMove();
  return {uciLine.data(), static_cast<std::size_t>(made)};
}

void Orv::printIterationLine(int depth) {
  IterationReport r;
  r.depth = depth;
  r.selDepth = deepestPly;
  r.whiteScore = poseval;
  r.score = cb->wturn ? poseval : -poseval;
  r.nodes = searchedNodes();
  r.elapsedMs = timer.elapsed();
  r.hashfull = hashfull();
  r.pv = bestline();
  if (listener) r.scoredLine = scoredLine(computers_move, r.score);
  thinkingLine = iterationLine(r);
  if (listener) listener->iteration(r);
  else printLine(thinkingLine);
}

// ---------------------------------------------------------------------------
// Alpha-beta
// ---------------------------------------------------------------------------

float Orv::abe(int depth, float alpha, float beta, int level, float castleAtEntry, bool extend,
               bool inNullMove, bool noNullMove) {
  Chessboard& b = *cb;
  const int ply = comdepth - level;
  const bool root = level == comdepth;
  const bool inCheck = b.isCheck();
  ++nodes;
  if (ply > deepestPly) deepestPly = ply;
  if (--pollCountdown == 0 && pollStop()) return alpha;

  // A. Draws by repetition and by material. Both look at the move that led
  // here; at the root that is only the previous search's last trial move, so
  // the root is always searched.
  if (!inNullMove && !root && currmove != nullptr && currmove->capture == '.' && !isPawn(currmove->piece) &&
      b.isTwoFoldRepetition())
    return b.wturn == topcaller ? -contempt : contempt;
  if (!root && currmove != nullptr && currmove->capture != '.' && b.isDrawByInsufMat()) return 0.0f;

  // B. Extensions, only below ply index 2.
  int effDepth = depth;
  if (level < comdepth - 2) {
    if (extend) {
      ++effDepth;
    } else if (currmove != nullptr && currmove->capture != '.' && b.movelist.size() >= 2) {
      const Move* before = b.movelist[b.movelist.size() - 2];
      if (before->capture != '.' && before->drow == currmove->drow && before->dcol == currmove->dcol &&
          pieceVal(before->capture) == pieceVal(currmove->capture))
        ++effDepth;
    }
  }

  // C. Table. A record found here is this position's record from now on.
  HashValue* record = nullptr;
  if (!inNullMove && !root) {
    record = shared ? probeShared(ply) : htable64.get(b.getHashKey());
    const float v = probeRecord(record, effDepth, alpha, beta);
    if (v != NOHASH) return v;
  }

  // The per-ply rows end here: a line this long is resolved by the
  // quiescence search, which stands pat at the last row.
  if (ply >= MAX_PLY - 1) return quiscentSearch(alpha, beta, level, record);

  Move** list = movelists[ply].data();

  // D. Horizon.
  if (effDepth <= 0) {
    if (inCheck && currmove != nullptr && b.potentialCheckmate(currmove->drow, currmove->dcol)) {
      if (b.legalMoves(list) == 0) return -INFINITE;
    }
    return quiscentSearch(alpha, beta, level, record);
  }

  // E. Null move.
  const float balance = b.wturn ? b.whiteMaterial - b.blackMaterial : b.blackMaterial - b.whiteMaterial;
  const float ownMaterial = b.wturn ? b.whiteMaterial : b.blackMaterial;
  if (conf.useNullMove && !noNullMove && !extend && currmove != nullptr && currmove->capture == '.' &&
      !inCheck && ply >= 2 && effDepth >= 4 && balance + 2.0f > beta && ownMaterial > 15.0f) {
    const int64_t key = b.getHashKey();
    b.wturn = !b.wturn;
    // The key holds the side to move as one term: passing flips just that.
    b.hashKey[b.movenr - 1] = key ^ WTURN;
    const float v = -abe(effDepth - 3, -beta, 0.001f - beta, level - 3, castle, false, true, true);
    b.hashKey[b.movenr - 1] = key;
    b.wturn = !b.wturn;
    if (aborted) return alpha;
    if (v >= beta) return beta;
  }

  // F. Moves.
  int n = b.legalMoves(list);
  if (root && rootMoveCount > 0 && n > 0) {
    const int kept = restrictRoot(list, n);
    if (kept > 0) n = kept;
  }
  if (n == 0) {
    if (inCheck) {
      if (root) computers_move = currmove;
      return -INFINITE;
    }
    return 0.0f;
  }
  orderMoves(list, ply, n, record);

  Move* bestMove = nullptr;
  Move* runnerUp = nullptr;
  float runnerUpScore = alpha;
  bool found = false;
  bool castlingAdjusted = false;
  const float totalMaterial = b.whiteMaterial + b.blackMaterial;
  // The parts of the futility and reduction tests that are the node's, not the move's.
  const bool futilityNode = conf.useFutility && effDepth == 1 && totalMaterial > weights.ENDGAME && !inCheck;
  const bool reductionNode = conf.useLMR && effDepth >= 4 && !inCheck && !extend && !inNullMove;
  // A side that still has both castling rights here and loses both with a
  // move other than castling pays for it once per node.
  const CastleStatus* rightsHere = b.castleStatus.back();
  const bool whiteMayLoseRights = rightsHere->wsc == 1 && rightsHere->wlc == 1;
  const bool blackMayLoseRights = rightsHere->bsc == 1 && rightsHere->blc == 1;

  // G. Move loop.
  for (int i = 0; i < n; ++i) {
    // Root time check: the first move is always searched to the end.
    if (root && comdepth > 2 && i != 0 && found && timer.elapsed() > maximumTime) {
      stop.store(true);
      storeHash(alpha, level, computers_move, HashValue::PVNODE, runnerUp, record);
      return alpha;
    }
    Move* m = orderedMove(ply, i);
    const bool checking = orderedCheck(ply, i);
    if (root && beforeRootMove) beforeRootMove(comdepth, i);
    if (root && listener) listener->rootMove(comdepth, *m, i, n);
    currmove = m;
    // Futility: a quiet frontier move far below alpha is not even made.
    if (futilityNode && !m->promote && !checking && static_cast<float>(pieceVal(m->capture)) + balance + 3.0f < alpha)
      continue;
    if (!b.doMove(m)) continue;

    // Castling bonus of the line, from White's side.
    if (m->castle) castle = b.wturn ? castle - 0.5f : castle + 0.5f;
    if (!castlingAdjusted && (whiteMayLoseRights || blackMayLoseRights) && !m->castle) {
      const CastleStatus* after = b.castleStatus.back();
      if (whiteMayLoseRights && after->wsc == 0 && after->wlc == 0) {
        castle -= 0.5f;
        castlingAdjusted = true;
      }
      if (blackMayLoseRights && after->bsc == 0 && after->blc == 0) {
        castle += 0.5f;
        castlingAdjusted = true;
      }
    }

    float v;
    if (reductionNode && !found && i >= 6 && m->capture == '.' && !m->promote && !checking &&
        history.get(m, ply) < 0.5f && alpha > -INFINITE) {
      v = -abe(effDepth - 2, -beta, -alpha, level - 1, castle, false, false, false);
      if (v > alpha && !aborted) v = -abe(effDepth - 1, -beta, -alpha, level - 1, castle, false, false, false);
    } else {
      v = -abe(effDepth - 1, -beta, -alpha, level - 1, castle, inCheck, inNullMove, false);
    }
    castle = castleAtEntry;
    b.undoMove();

    if (aborted) {
      // The hard stop: v is the score of a cut subtree. The root keeps the
      // moves it finished, as the root time check does.
      if (root && found) {
        stop.store(true);
        storeHash(alpha, level, computers_move, HashValue::PVNODE, runnerUp, record);
      }
      return alpha;
    }
    if (v >= beta) {
      if (m->capture == '.') killermoves.add(m, ply);
      history.add(m, static_cast<float>(i) > History::min ? static_cast<float>(i) : History::min, ply);
      if (!inNullMove) storeHash(beta, effDepth, m, HashValue::BETANODE, bestMove, record);
      if (root) {
        computers_move = m;
        rootHasMove = true;
      }
      return beta;
    }
    if (v > alpha) {
      if (runnerUpScore < alpha) {
        runnerUpScore = alpha;
        if (found) runnerUp = bestMove;
      }
      alpha = v;
      if (root) {
        computers_move = m;
        rootHasMove = true;
        if (i != 0 && postThinking && comdepth > 2) {
          const float whiteScore = b.wturn ? alpha : -alpha;
          if (listener)
            listener->rootLead({comdepth, whiteScore, searchedNodes(), timer.elapsed(), m, i + 1, n});
          else
            printLine(rootProgressLine(comdepth, whiteScore, timer.elapsed(), searchedNodes(), *m, i + 1, n));
        }
      }
      bestMove = m;
      history.add(m, static_cast<float>(i) > History::min ? static_cast<float>(i) : History::min, ply);
      found = true;
    }
  }

  // I. Exit.
  if (!inNullMove)
    storeHash(alpha, effDepth, bestMove, found ? HashValue::PVNODE : HashValue::ALPHANODE, runnerUp, record);
  return alpha;
}

// ---------------------------------------------------------------------------
// Quiescence
// ---------------------------------------------------------------------------

float Orv::quiscentSearch(float alpha, float beta, int level, const HashValue* known) {
  Chessboard& b = *cb;
  const int ply = comdepth - level;
  ++qnodes;
  if (ply > deepestPly) deepestPly = ply;
  if (--pollCountdown == 0 && pollStop()) return alpha;

  const Move* last = currmove;
  const bool capture = last != nullptr && last->capture != '.';
  const bool promotion = last != nullptr && last->promote;
  if (last != nullptr && !capture && !isPawn(last->piece) && !promotion && b.isTwoFoldRepetition())
    return b.wturn == topcaller ? -contempt : contempt;
  if (capture && b.isDrawByInsufMat()) return 0.0f;

  const float balance = b.wturn ? b.whiteMaterial - b.blackMaterial : b.blackMaterial - b.whiteMaterial;
  const float total = b.whiteMaterial + b.blackMaterial;
  if (balance - 3.0f > beta && !promotion && total > weights.ENDGAME) return beta;

  // Transpositions reach the same stand-pat position again and again; the
  // cache answers them with the score a fresh evaluation would give.
  const float standPat = evalCache.get(b, castle, topcaller, [this] { return evaluation(); });
  if (standPat >= beta && !promotion) return beta;
  float best = alpha < standPat ? standPat : alpha;
  // The last per-ply row: no further captures, the static score stands.
  if (ply >= MAX_PLY - 1) return best;

  Move** list = movelists[ply].data();
  const int n = b.goodCaptures(list);
  orderMoves(list, ply, n, known);
  for (int i = 0; i < n; ++i) {
    Move* m = orderedMove(ply, i);
    currmove = m;
    if (!b.doMove(m)) continue;
    const float v = -quiscentSearch(-beta, -best, level - 1);
    b.undoMove();
    if (aborted) return best;
    if (v >= beta) return beta;
    if (best < v) best = v;
  }
  return best;
}

// ---------------------------------------------------------------------------
// Hard stop
// ---------------------------------------------------------------------------

// A stop request from outside ends the iteration wherever it is; the budget
// does so only once the root holds a move of this iteration, which is when
// the root time check would end it before the next root move anyway. Depth
// 2 is never cut (neither is it by the root time check).
int32_t Orv::nextPoll() const {
  if (nodeLimit <= 0 || isHelper) return STOP_POLL_NODES;
  const int64_t left = nodeLimit - searchedNodes();
  return left <= 1 ? 1 : (left < STOP_POLL_NODES ? static_cast<int32_t>(left) : STOP_POLL_NODES);
}

bool Orv::pollStop() {
  pollCountdown = nextPoll();
  if (isHelper) {
    // A helper ends at the main thread's word alone, at any depth.
    publishedNodes.store(nodes + qnodes, std::memory_order_relaxed);
    if (stop.load(std::memory_order_relaxed)) aborted = true;
    return aborted;
  }
  const bool limitReached = nodeLimit > 0 && searchedNodes() >= nodeLimit;
  if (comdepth <= 2 && !limitReached) return false;
  if (stop.load() || limitReached ||
      (rootHasMove && timer.elapsed() > maximumTime))
    aborted = true;
  return aborted;
}

// ---------------------------------------------------------------------------
// Transposition table
// ---------------------------------------------------------------------------

float Orv::probeHash(int depth, float alpha, float beta) {
  if (shared) return probeRecord(probeShared(0), depth, alpha, beta);
  return probeRecord(htable64.get(cb->getHashKey()), depth, alpha, beta);
}

float Orv::probeRecord(const HashValue* e, int depth, float alpha, float beta) {
  if (e == nullptr || e->depth < depth) return NOHASH;
  switch (e->nodetype) {
    case HashValue::PVNODE:
      return e->score;
    case HashValue::ALPHANODE:
      return alpha >= e->score ? alpha : NOHASH;
    case HashValue::BETANODE:
      return e->score >= beta ? beta : NOHASH;
    default:
      return NOHASH;
  }
}

void Orv::storeHash(float score, int depth, Move* move, int nodetype, Move* nextBestMove,
                    HashValue* known) {
  const int64_t key = cb->getHashKey();
  if (shared) {
    shared->store(key, move, nextBestMove, score, depth, nodetype);
    return;
  }
  if (HashValue* e = known != nullptr ? known : htable64.get(key)) {
    // A shallower result replaces a deeper one only to add a missing move.
    if (depth < e->depth && (e->move != nullptr || move == nullptr)) return;
    e->set(move, nextBestMove, score, depth, nodetype);
    return;
  }
  HashValue* e = hashpool.getNext();
  if (e == nullptr) {
    // Past the pool: keep only entries with a move near the root.
    if (move == nullptr) return;
    if (conf.bestMovesDepth <= comdepth - depth) return;
    e = hashpool.getExtra();
  }
  e->set(move, nextBestMove, score, depth, nodetype);
  htable64.put(key, e);
}

}  // namespace orv
