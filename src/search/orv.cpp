#include "search/orv.h"

#include <chrono>
#include <algorithm>
#include <exception>
#include <new>

#include "board/castling.h"
#include "eval/evaluation.h"
#include "hashing/zobrist.h"
#include "search/strong_helper.h"
#include "search/strong_search.h"
#include "search/strong_time.h"
#include "search/thinking.h"
#include "util/output.h"

namespace orv {

namespace {

uint32_t wallClockSeed() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

bool isPawn(char c) { return c == 'p' || c == 'P'; }

// --- the search's margins (scores in pawns) ---
// Null move: tried only while material plus this margin is above beta, so
// that passing has a real chance to hold beta.
constexpr float NULL_MOVE_MARGIN = 2.0f;
// Null move: tried only while the side to move has more than this much
// material (a queen, a rook and a minor): with less, zugzwang is common and
// passing would overrate the position.
constexpr float NULL_MOVE_MIN_MATERIAL = 15.0f;
// The null-move search's window: it asks only "does passing still reach beta?".
constexpr float NULL_WINDOW = 0.001f;
// Futility at the frontier: a quiet move whose material gain leaves the
// balance more than a minor piece below alpha is not even made.
constexpr float FUTILITY_MARGIN = 3.0f;
// Quiescence: a side a minor piece above beta on material alone (outside
// the endgame, no promotion pending) takes the cutoff without evaluating.
constexpr float QUIESCENCE_CUT_MARGIN = 3.0f;
// The line's castling bonus (half a pawn), the evaluation's.
constexpr float CASTLE_BONUS = ClassicEvaluator::CASTLE_BONUS;
// Late-move reductions: the first LMR_FIRST_MOVE moves of a node are never
// reduced; a later quiet move is searched LMR_REDUCTION ply shallower first
// when its history stays below LMR_HISTORY_LIMIT (it has rarely been good).
constexpr int LMR_FIRST_MOVE = 6;
constexpr int LMR_REDUCTION = 1;
constexpr float LMR_HISTORY_LIMIT = 0.5f;

}  // namespace

Orv::~Orv() { helpers.stop(); }

Orv::Orv(const Settings& settings)
    : levelGenerator(wallClockSeed()),
      conf(settings),
      generator(wallClockSeed()),
      contempt(settings.contempt),
      contemptBase(settings.contempt),
      postThinking(settings.postThinking) {
  // The table is the playing search's from the start.
  resolvePlayingSearch();
  if (!resizeTable(settings.hashsize)) {
    const int32_t fallback = Settings{}.hashsize;
    printLine("Error: no memory for a hash table of " + std::to_string(settings.hashsize) +
              " entries; using " + std::to_string(fallback));
    if (!resizeTable(fallback)) conf.hashsize = 1;
  }
  if (conf.useBook) book.load(conf.book);
}

void Orv::chooseSearch(SearchKind kind) {
  conf.searchKind = kind;
  resolvePlayingSearch();
}

void Orv::setStrengthLevel(int32_t level) {
  playingLevel = level;
  resolvePlayingSearch();
}

void Orv::resolvePlayingSearch() {
  // A weakened level plays its own search, whichever is chosen.
  const StrengthLevel* level = weakenedLevel(playingLevel);
  playing = level != nullptr ? level->search : conf.searchKind;
  weightsInPlay = tunedWeightsPlay() ? &*tunedWeights : &weights;
}

void Orv::set(Chessboard& board, int depth) {
  cb = &board;
  comdepth = depth;
  depthLimit = depth;
  depthAsked = depth < MAX_DEPTH ? std::optional<int32_t>(depth) : std::nullopt;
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
  // While the strong search plays, its table takes the size; the classic
  // one stays at its smallest until the classic search plays again.
  if (strongPlays()) {
    releaseClassicTable();
    if (!strongSearch().prepareTable(tableBytes(hashsize), true, threadCount())) return false;
    conf.hashsize = hashsize;
    return true;
  }
  // The form stays: shared while helpers search, chained otherwise.
  if (!table.build(hashsize, table.isShared(), threadCount())) return false;
  helpers.attach(table);
  conf.hashsize = hashsize;
  classicTableReleased = false;
  return true;
}

void Orv::releaseClassicTable() {
  if (classicTableReleased || conf.hashsize <= 1) return;
  if (table.build(1, table.isShared(), threadCount())) {
    helpers.attach(table);
    classicTableReleased = true;
  }
}

void Orv::restoreClassicTable() {
  if (!classicTableReleased) return;
  if (!table.build(conf.hashsize, table.isShared(), threadCount())) {
    printLine("Error: no memory for a hash table of " + std::to_string(conf.hashsize) + " entries; using 1");
    conf.hashsize = 1;
  }
  helpers.attach(table);
  classicTableReleased = false;
}

bool Orv::readyTables() {
  if (strongPlays()) {
    releaseClassicTable();
    return strongSearch().prepareTable(tableBytes(conf.hashsize), true, threadCount());
  }
  if (strong) strong->releaseTable();
  restoreClassicTable();
  return !classicTableReleased;
}

int64_t Orv::tableBytes(int32_t hashsize) { return SearchTable::bytesFor(hashsize); }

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

int Orv::hashfull() const { return table.hashfull(); }

int32_t Orv::getMaxTime(int32_t myTime, int32_t oppTime) {
  maximumTime = maxTimeFor(clock, myTime, oppTime, cb->movenr, cb->wturn, poseval);
  return maximumTime;
}

int32_t Orv::budgetFor(const ClockState& c, const Chessboard& board, bool ponder) const {
  if (!strongPlays()) return maxTimeFor(c, c.orvsTime, c.oppTime, board.movenr, board.wturn, poseval);
  const StrongBudget budget = strongBudgetFor(c, board.movenr);
  return ponder ? budget.soft : budget.hard;
}

float Orv::evaluation() { return classicEvaluator.evaluation(*cb); }

// ---------------------------------------------------------------------------
// Thread body and recovery
// ---------------------------------------------------------------------------

bool Orv::tunedWeightsPlay() const {
  // A classic level plays the weights its ratings were measured with.
  const StrengthLevel* level = weakenedLevel(playingLevel);
  if ((level != nullptr && level->search == SearchKind::Classic) || !tunedWeights) return false;
  switch (conf.weightsChoice) {
    case WeightsChoice::Original: return false;
    case WeightsChoice::Tuned: return true;
    case WeightsChoice::Auto: break;
  }
  return strongPlays();
}

void Orv::run() {
  // The front ends set the weights choice and the tuned vector in place.
  resolvePlayingSearch();
  rootMovenr = cb->movenr;
  rootWturn = cb->wturn;
  rootKey = cb->getHashKey();
  try {
    if (strongPlays()) playStrong();
    else getMove();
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
// Root work of both searches
// ---------------------------------------------------------------------------

SearchLimits Orv::searchLimits() const {
  SearchLimits l;
  l.depth = strongDepth();
  l.nodes = nodeLimit;
  // A strong level: the strong search cut at its nodes (and depth).
  if (const StrengthLevel* level = weakenedLevel(playingLevel); level != nullptr && strongPlays())
    l.nodes = nodeLimit > 0 ? std::min(nodeLimit, level->nodes) : level->nodes;
  l.moveTimeMs = moveTimeLimit;
  l.rootMoves = allowedRoot();
  l.lines = multiPV;
  l.keptDepth = strongPlays() ? 1 : keptDepth;
  l.weights = weightsInPlay;
  l.evaluation = conf.strongEval;
  l.sort = &sort;
  l.contempt = contempt;
  l.contemptBase = contemptBase;
  return l;
}

std::optional<int32_t> Orv::strongDepth() const {
  const StrengthLevel* level = weakenedLevel(playingLevel);
  if (level == nullptr || level->depth <= 0 || !strongPlays()) return depthAsked;
  return depthAsked ? std::min(*depthAsked, level->depth) : level->depth;
}

HelperTask Orv::helperTask() const {
  HelperTask t;
  t.search = playing;
  t.root = cb;
  // What plays and what is searched, without the main thread's own limits.
  t.limits = searchLimits();
  t.limits.depth = t.search == SearchKind::Strong ? strongDepth() : std::optional<int32_t>(depthLimit);
  t.limits.nodes = 0;
  t.limits.moveTimeMs = 0;
  t.limits.lines = 1;
  t.limits.keptDepth = 0;
  t.settings = &conf;
  t.classicTable = &table;
  t.strongTable = t.search == SearchKind::Strong && strong ? strong->playingTable() : nullptr;
  return t;
}

// The answers that need no search: a book move (not when the root is
// restricted), or the only move allowed. Otherwise `list` holds the `legal`
// root moves allowed, more than one.
bool Orv::answeredAtRoot(Move** list, int& legal) {
  Chessboard& b = *cb;
  // The book holds standard chess only: none in a Chess960 game.
  if (conf.useBook && !b.chess960 && b.movenr <= Book::LAST_MOVENR && rootMoveCount == 0) {
    if (Book::Hit hit = book.probe(b, generator)) {
      bestSoFar = hit.move;
      poseval = 0.0f;
      bookmove = true;
      if (postThinking) {
        if (listener) listener->bookMove(*hit.move, hit.weight);
        else printLine(Book::bookLine(*hit.move, hit.weight));
      }
      done.store(true);
      return true;
    }
  }
  bookmove = false;

  // A single legal move needs no search; none at all is the caller's error.
  legal = b.legalMoves(list);
  legal = restrictRoot(list, b.listChecks.data(), legal, allowedRoot());
  if (legal <= 1) {
    bestSoFar = legal == 1 ? list[0] : nullptr;
    done.store(true);
    return true;
  }
  return false;
}

Move* Orv::playStrong() {
  StrongSearch& s = strongSearch();
  timer.reset();
  done.store(false);
  thinkingLine = "Thinking...";
  releaseClassicTable();
  if (!s.begin(searchLimits(), tableBytes(conf.hashsize))) throw std::bad_alloc();

  Move** rootList = movelists[0].data();
  int legal = 0;
  if (answeredAtRoot(rootList, legal)) return bestSoFar;

  // The helpers search until this search ends, however it ends.
  struct HelperRun {
    Orv& main;
    ~HelperRun() { main.helpers.stop(); }
  } helperRun{*this};
  helpers.start(helperTask());
  Move* const move = s.search(legal, rootList[0]);
  computers_move = move;
  bestSoFar = move;
  helpers.stop();
  done.store(true);
  return move;
}

// ---------------------------------------------------------------------------
// Iterative deepening
// ---------------------------------------------------------------------------

Move* Orv::getMove() {
  Chessboard& b = *cb;
  restoreClassicTable();
  if (strong) strong->releaseTable();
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

  Move** rootList = movelists[0].data();
  int legal = 0;
  if (answeredAtRoot(rootList, legal)) return bestSoFar;
  Move* const firstLegal = rootList[0];

  topcaller = b.wturn;
  table.clear();
  history.clear();
  classicEvaluator.startSearch(b);
  // The helpers search until this search ends, however it ends.
  struct HelperRun {
    Orv& main;
    ~HelperRun() { main.helpers.stop(); }
  } helperRun{*this};
  // Several root lines, or a weakened level: the ranked search, beside this one.
  if (multiPV > 1 || weakenedLevel(playingLevel) != nullptr) return searchLines(rootList, legal, firstLegal);
  helpers.start(helperTask());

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
      helpers.stop();
      done.store(true);
      return computers_move;
    }
    if (stop.load()) break;
    if (nodeLimit > 0 && searchedNodes() >= nodeLimit) break;
    if (timer.elapsed() > maximumTime && i > 3) break;
  }
  bestSoFar = computers_move;
  helpers.stop();
  done.store(true);
  return computers_move;
}

// ---------------------------------------------------------------------------
// Several root lines
// ---------------------------------------------------------------------------

// Each iteration ranks the root: line 1 is the search over every allowed
// move, line k the search over the moves not yet ranked at this depth.
// Every line has the full window, so its score is exact (as far as the
// search prunes) and lines come out nearly in order; a stable sort puts
// them best first. Depth 2 runs to the end for every line, as in the
// single-line search, unless a node limit cuts it. A cut iteration keeps
// its finished lines, and its line 1 once a root move of it is finished,
// as the single-line search keeps a cut iteration's move.
Move* Orv::searchLines(Move** rootList, int legal, Move* firstLegal) {
  Chessboard& b = *cb;
  // Only a classic level reaches here: the strong ones play the strong search.
  const StrengthLevel* level = weakenedLevel(playingLevel);
  // The root list is the first row of the move lists, which every line's
  // search rewrites: keep the allowed moves, and the caller's limits that
  // the lines and the level change for this search only.
  std::array<Move*, MAX_MOVES> allowed;
  std::copy(rootList, rootList + legal, allowed.begin());
  const std::array<Move*, MAX_MOVES> callerRoot = rootMoves;
  const int32_t callerRootCount = rootMoveCount;
  const int64_t callerNodeLimit = nodeLimit;
  const int32_t callerDepthLimit = depthLimit;
  const bool callerPost = postThinking;
  struct Restore {
    Orv& e;
    const std::array<Move*, MAX_MOVES>& root;
    int32_t rootCount;
    int64_t nodeLimit;
    int32_t depthLimit;
    bool post;
    // Before `done` is raised, and again (the same values) on the way out.
    void apply() {
      e.rootMoves = root;
      e.rootMoveCount = rootCount;
      e.nodeLimit = nodeLimit;
      e.depthLimit = depthLimit;
      e.postThinking = post;
    }
    ~Restore() { apply(); }
  } restore{*this, callerRoot, callerRootCount, callerNodeLimit, callerDepthLimit, callerPost};

  const int wanted = std::min({std::max(multiPV, level != nullptr ? level->lines : 1), MAX_LINES, legal});
  // Lines reported: those asked for; one line is shown as the single-line
  // search shows it (IterationReport::line 0).
  const int shown = std::clamp(multiPV, 1, wanted);
  if (level != nullptr) {
    depthLimit = std::min(depthLimit, level->depth);
    nodeLimit = nodeLimit > 0 ? std::min(nodeLimit, level->nodes) : level->nodes;
    pollCountdown = nextPoll();
  }
  helpers.start(helperTask());

  Move* best = nullptr;  // line 1 of the last iteration that has one
  int ranked = 0;        // lines in rankedLines
  int latest = 0;        // lines of the last iteration searched
  const int lastDepth = depthLimit < 2 ? 2 : (depthLimit > MAX_PLY ? MAX_PLY : depthLimit);
  for (int i = 2; i <= lastDepth; ++i) {
    comdepth = i;
    bool cut = false;
    const int found = lines.rank(wanted, [&](int k, std::span<Move* const> excluded, RootLine& l) {
      rootMoveCount = 0;
      for (int j = 0; j < legal; ++j)
        if (std::find(excluded.begin(), excluded.end(), allowed[j]) == excluded.end())
          rootMoves[rootMoveCount++] = allowed[j];
      castle = 0.0f;
      rootHasMove = false;
      // A new leader is line 1's news only: a later line's leader is not the best move.
      postThinking = callerPost && k == 0;
      const float score = abe(i, -INFINITE, INFINITE, i, 0.0f, false, false, false);
      postThinking = callerPost;
      // The hard stop, or (from depth 3) the root time check, ended the line early.
      cut = aborted || (i > 2 && stop.load());
      if (cut && !(k == 0 && rootHasMove)) return LineSearch::Dropped;
      // No move raised alpha: every one is mated, the first stands for them.
      l.move = rootHasMove ? computers_move : rootMoves[0];
      l.score = rootHasMove ? score : -INFINITE;
      l.moves.fill(nullptr);
      // The line is read back only for the reports: reading it allocates.
      if (callerPost) {
        const std::span<Move* const> played = scoredLine(l.move, l.score);
        std::copy(played.begin(), played.end(), l.moves.begin());
      }
      return cut ? LineSearch::RankedLast : LineSearch::Ranked;
    });
    if (found > 0) {
      latest = found;
      best = lines[0].move;
      poseval = b.wturn ? lines[0].score : -lines[0].score;
      bestSoFar = best;
      if (!cut) {
        std::copy(lines.ranked().begin(), lines.ranked().end(), rankedLines.begin());
        ranked = found;
        // The root's record names line 1, which the next iteration tries first.
        storeHash(lines[0].score, i, best, HashValue::PVNODE, found > 1 ? lines[1].move : nullptr);
      }
      if (postThinking)
        for (int k = 0; k < std::min(shown, found); ++k)
          reportLine(lines[k], shown > 1 ? k + 1 : 0, i);
      if (afterIteration) afterIteration(i);
    }
    bool allMates = !cut && found > 0;
    for (int k = 0; k < found; ++k)
      allMates = allMates && (lines[k].score == INFINITE ||
                              lines[k].score == -INFINITE);
    if (cut || allMates || stop.load()) break;
    if (nodeLimit > 0 && searchedNodes() >= nodeLimit) break;
    if (timer.elapsed() > maximumTime && i > 3) break;
  }

  Move* chosen = best != nullptr ? best : firstLegal;
  if (level != nullptr) {
    // A weakened level draws from the last complete ranking, or from what a
    // node cap left of the first one.
    const RootLine* pool = ranked > 0 ? rankedLines.data() : &lines[0];
    const int count = ranked > 0 ? ranked : latest;
    std::array<float, MAX_LINES> scores{};
    for (int k = 0; k < count; ++k) scores[k] = pool[k].score;
    if (count > 0)
      chosen = pool[chooseLine({scores.data(), static_cast<std::size_t>(count)}, level->error,
                                                         levelGenerator)]
                   .move;
  }
  computers_move = chosen;
  bestSoFar = chosen;
  helpers.stop();
  restore.apply();
  done.store(true);
  return chosen;
}

void Orv::reportLine(const RootLine& l, int number, int depth) {
  IterationReport r;
  r.depth = depth;
  r.selDepth = deepestPly;
  r.score = l.score;
  r.whiteScore = cb->wturn ? l.score : -l.score;
  r.nodes = searchedNodes();
  r.elapsedMs = timer.elapsed();
  r.hashfull = hashfull();
  std::size_t n = 0;
  while (n < l.moves.size() && l.moves[n] != nullptr) ++n;
  r.pv = {l.moves.data(), n};
  r.scoredLine = r.pv;
  r.line = number;
  sendIteration(r, listener, thinkingLine);
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

// The classic search on a helper thread: an engine of its own, whose abe
// searches the worker's board in the main thread's table.
struct Orv::ClassicHelper final : HelperPool::Worker {
  Orv engine;
  Chessboard& board;
  const int threadNumber;

  ClassicHelper(Chessboard& b, const Settings& settings, int number)
      : engine(classicSettings(settings)), board(b), threadNumber(number) {
    engine.keptDepth = 0;
  }
  // The engine plays the classic search whatever the main one's choice.
  static Settings classicSettings(Settings s) {
    s.searchKind = SearchKind::Classic;
    return s;
  }

  void prepare(const HelperTask& task) override { engine.takeHelperTask(task, board); }
  void search() override { engine.runHelper(threadNumber); }
  void requestStop() override { engine.stop.store(true); }
  [[nodiscard]] int64_t postedNodes() const override {
    return engine.publishedNodes.load(std::memory_order_relaxed);
  }
  void attach(const SearchTable& table) override { engine.table.attach(table); }
};

// A helper thread: its board, and the per-thread state of the search that
// plays over it. The root position and the root moves are made this
// board's here; the state takes the rest of the task.
struct Orv::HelperWorker final : HelperPool::Worker {
  Chessboard board;
  const int threadNumber;
  SearchKind kind;
  std::unique_ptr<HelperPool::Worker> state;  // the search `kind`'s
  std::array<Move*, MAX_MOVES> rootMoves{};   // the root moves as moves of this board

  HelperWorker(const MoveTable& moves, const Settings& settings, int number, SearchKind searchKind)
      : board(moves), threadNumber(number), kind(searchKind), state(makeState(searchKind, settings)) {}

  [[nodiscard]] std::unique_ptr<HelperPool::Worker> makeState(SearchKind k, const Settings& settings) {
    if (k == SearchKind::Strong) return std::make_unique<StrongHelper>(board, threadNumber);
    return std::make_unique<ClassicHelper>(board, settings, threadNumber);
  }

  void prepare(const HelperTask& task) override {
    // The other search plays: its state replaces this one (which stays
    // when the memory for the new one cannot be had).
    if (task.search != kind) {
      state = makeState(task.search, HelperPool::settingsFor(*task.settings));
      kind = task.search;
    }
    board.copyPositionFrom(*task.root);
    HelperTask own = task;
    const std::size_t n = task.limits.rootMoves.size();
    for (std::size_t i = 0; i < n; ++i) rootMoves[i] = board.movetable.byId(task.limits.rootMoves[i]->id);
    own.limits.rootMoves = {rootMoves.data(), n};
    state->prepare(own);
  }
  void search() override { state->search(); }
  void requestStop() override { state->requestStop(); }
  [[nodiscard]] int64_t postedNodes() const override { return state->postedNodes(); }
  void attach(const SearchTable& table) override { state->attach(table); }
};

void Orv::takeHelperTask(const HelperTask& task, Chessboard& board) {
  const SearchLimits& l = task.limits;
  cb = &board;
  table.attach(*task.classicTable);
  // Assigned in place: the copy reuses the helper's string storage.
  conf = *task.settings;
  HelperPool::applyOverrides(conf);
  conf.searchKind = SearchKind::Classic;
  weightsInPlay = l.weights;
  sort = *l.sort;
  contempt = l.contempt;
  contemptBase = l.contemptBase;
  rootMoveCount = static_cast<int32_t>(l.rootMoves.size());
  std::copy(l.rootMoves.begin(), l.rootMoves.end(), rootMoves.begin());
  depthLimit = l.depth.value_or(MAX_DEPTH);
  depthAsked = l.depth;
  stop.store(false);
  publishedNodes.store(0, std::memory_order_relaxed);
}

std::unique_ptr<HelperPool::Worker> Orv::makeHelper(const MoveTable& moves, const Settings& helperSettings,
                                                    int threadNumber, SearchKind kind) {
  return std::make_unique<HelperWorker>(moves, helperSettings, threadNumber, kind);
}

bool Orv::setThreads(int n, const Chessboard& board) {
  n = std::clamp(n, 1, MAX_THREADS);
  const int before = threadCount();
  if (n == before) return true;
  // The table takes the form for n threads (shared with helpers, chained
  // without) with the memory the settings give it. Each step that can fail
  // leaves things as they were: new helpers are made before the table
  // changes and taken back if it cannot; helpers go only once it has.
  // A classic table that gave its memory back to the strong search stays small.
  const bool newForm = table.isShared() != (n > 1);
  const Settings helperSettings = HelperPool::settingsFor(conf);
  const HelperPool::WorkerMaker make = [&](int threadNumber) {
    return makeHelper(board.movetable, helperSettings, threadNumber, playing);
  };
  if (n > before && !helpers.resize(n - 1, make)) return false;
  if (newForm && !table.build(classicTableReleased ? 1 : conf.hashsize, n > 1, n)) {
    if (n > before) helpers.resize(before - 1, make);
    return false;
  }
  if (n < before) helpers.resize(n - 1, make);
  helpers.attach(table);
  return true;
}

// A helper's search: the main thread's iterations without the clock, the
// book or any output, until the main thread says stop. Every second helper
// starts one ply deeper, so that the threads spread over two depths and
// fill the table ahead of the main thread instead of repeating its work.
void Orv::runHelper(int threadNumber) {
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
    classicEvaluator.startSearch(b);
    const int lastDepth = depthLimit < 2 ? 2 : (depthLimit > MAX_PLY ? MAX_PLY : depthLimit);
    for (int i = 2 + threadNumber % 2; i <= lastDepth && !stop.load(std::memory_order_relaxed); ++i) {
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
  table.clear();
  if (strong) strong->clear();
}

static_assert(StrongSearch::MAX_LINES == Orv::MAX_LINES);

StrongSearch& Orv::strongSearch() {
  if (!strong) strong = std::make_unique<StrongSearch>(context);
  return *strong;
}

Move* Orv::tableMove(Chessboard& board) {
  if (strongPlays() && strong) return strong->tableMove(board);
  const HashValue* e = table.probe(board.getHashKey(), board.movetable, SearchTable::SPARE_SLOT);
  return e != nullptr ? e->move : nullptr;
}

std::span<Move* const> Orv::bestline() {
  if (bookmove) return {};
  Chessboard& b = *cb;
  const int len = comdepth < 0 ? 0 : (comdepth > MAX_PLY ? MAX_PLY : comdepth);
  for (int j = 0; j < len; ++j) line[j] = nullptr;
  int made = 0;
  for (int j = 0; j < len; ++j) {
    const HashValue* e = table.probe(b.getHashKey(), b.movetable, SearchTable::SPARE_SLOT);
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
  sendIteration(r, listener, thinkingLine);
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
  // Step 1. Count the node; every STOP_POLL_NODES nodes look at `stop`.
  ++nodes;
  if (ply > deepestPly) deepestPly = ply;
  if (--pollCountdown == 0 && pollStop()) return alpha;

  // Step 2. Draws by repetition and by material. Both look at the move that led
  // here; at the root that is only the previous search's last trial move, so
  // the root is always searched.
  if (!inNullMove && !root && currmove != nullptr && currmove->capture == '.' && !isPawn(currmove->piece) &&
      b.isTwoFoldRepetition())
    return b.wturn == topcaller ? -contempt : contempt;
  if (!root && currmove != nullptr && currmove->capture != '.' && b.isDrawByInsufMat()) return 0.0f;

  // Step 3. Extensions (a check answered, a recapture on the same square
  // of a piece of the same value), only below ply index 2.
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

  // Step 4. Table. A record found here is this position's record from now on.
  HashValue* record = nullptr;
  if (!inNullMove && !root) {
    record = probeTable(ply);
    const float v = probeRecord(record, effDepth, alpha, beta);
    if (v != NOHASH) return v;
  }

  // Step 5. The per-ply rows end here: a line this long is resolved by the
  // quiescence search, which stands pat at the last row.
  if (ply >= MAX_PLY - 1) return quiscentSearch(alpha, beta, level, record);

  Move** list = movelists[ply].data();

  // Step 6. Horizon: a mate found by the move that checked, else quiescence.
  if (effDepth <= 0) {
    if (inCheck && currmove != nullptr && b.potentialCheckmate(currmove->drow, currmove->dcol)) {
      if (b.legalMoves(list) == 0) return -INFINITE;
    }
    return quiscentSearch(alpha, beta, level, record);
  }

  // Step 7. Null move: pass, and if a shallower search with the window just
  // at beta still reaches beta, so would a real move.
  const float balance = b.wturn ? b.whiteMaterial - b.blackMaterial : b.blackMaterial - b.whiteMaterial;
  const float ownMaterial = b.wturn ? b.whiteMaterial : b.blackMaterial;
  if (conf.useNullMove && !noNullMove && !extend && currmove != nullptr && currmove->capture == '.' &&
      !inCheck && ply >= 2 && effDepth >= 4 && balance + NULL_MOVE_MARGIN > beta &&
      ownMaterial > NULL_MOVE_MIN_MATERIAL) {
    const int64_t key = b.getHashKey();
    b.wturn = !b.wturn;
    // The key holds the side to move as one term: passing flips just that.
    b.hashKey[b.movenr - 1] = key ^ WTURN;
    const float v = -abe(effDepth - 1 - nullmoveReduction, -beta, NULL_WINDOW - beta, level - 1 - nullmoveReduction,
                         castle, false, true, true);
    b.hashKey[b.movenr - 1] = key;
    b.wturn = !b.wturn;
    if (aborted) return alpha;
    if (v >= beta) return beta;
  }

  // Step 8. Moves: generate (only the allowed ones at the root); none is
  // mate or stalemate; order them.
  int n = b.legalMoves(list);
  if (root) n = restrictRoot(list, b.listChecks.data(), n, allowedRoot());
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
  const bool futilityNode = conf.useFutility && effDepth == 1 && totalMaterial > weightsInPlay->ENDGAME && !inCheck;
  const bool reductionNode = conf.useLMR && effDepth >= 4 && !inCheck && !extend && !inNullMove;
  // A side that still has both castling rights here and loses both with a
  // move other than castling pays for it once per node.
  const CastleStatus* rightsHere = b.castleStatus.back();
  const bool whiteMayLoseRights = holdsBothRights(*rightsHere, true);
  const bool blackMayLoseRights = holdsBothRights(*rightsHere, false);

  // Step 9. Move loop.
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
    if (futilityNode && !m->promote && !checking &&
        static_cast<float>(pieceVal(m->capture)) + balance + FUTILITY_MARGIN < alpha)
      continue;
    if (!b.doMove(m)) continue;

    // Castling bonus of the line, from White's side.
    if (m->castle) castle = b.wturn ? castle - CASTLE_BONUS : castle + CASTLE_BONUS;
    if (!castlingAdjusted && (whiteMayLoseRights || blackMayLoseRights) && !m->castle) {
      const CastleStatus* after = b.castleStatus.back();
      if (whiteMayLoseRights && holdsNoRight(*after, true)) {
        castle -= CASTLE_BONUS;
        castlingAdjusted = true;
      }
      if (blackMayLoseRights && holdsNoRight(*after, false)) {
        castle += CASTLE_BONUS;
        castlingAdjusted = true;
      }
    }

    // Late-move reduction: searched shallower first, again at full depth
    // when it raises alpha after all.
    float v;
    if (reductionNode && !found && i >= LMR_FIRST_MOVE && m->capture == '.' && !m->promote && !checking &&
        history.get(m, ply) < LMR_HISTORY_LIMIT && alpha > -INFINITE) {
      v = -abe(effDepth - 1 - LMR_REDUCTION, -beta, -alpha, level - 1, castle, false, false, false);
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
    // A cutoff: the move is remembered as a killer and in the history.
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

  // Step 10. Exit: the node's result into the table.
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
  // Step 1. Count the node; every STOP_POLL_NODES nodes look at `stop`.
  ++qnodes;
  if (ply > deepestPly) deepestPly = ply;
  if (--pollCountdown == 0 && pollStop()) return alpha;

  // Step 2. Draws by repetition (after a quiet move) and by material (after a capture).
  const Move* last = currmove;
  const bool capture = last != nullptr && last->capture != '.';
  const bool promotion = last != nullptr && last->promote;
  if (last != nullptr && !capture && !isPawn(last->piece) && !promotion && b.isTwoFoldRepetition())
    return b.wturn == topcaller ? -contempt : contempt;
  if (capture && b.isDrawByInsufMat()) return 0.0f;

  const float balance = b.wturn ? b.whiteMaterial - b.blackMaterial : b.blackMaterial - b.whiteMaterial;
  // Step 3. Material alone far above beta: the cutoff without an evaluation.
  const float total = b.whiteMaterial + b.blackMaterial;
  if (balance - QUIESCENCE_CUT_MARGIN > beta && !promotion && total > weightsInPlay->ENDGAME) return beta;

  // Step 4. Stand pat: the static score is a lower bound (not after a
  // promotion, whose follow-up is still open). Transpositions reach the
  // same stand-pat position again and again; the cache answers them with the score a fresh evaluation would give.
  const float standPat = classicEvaluator.evaluate(b);
  if (standPat >= beta && !promotion) return beta;
  float best = alpha < standPat ? standPat : alpha;
  // Step 5. The last per-ply row: no further captures, the static score stands.
  if (ply >= MAX_PLY - 1) return best;

  // Step 6. The good captures, best first, each searched in turn.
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
int32_t Orv::nextPoll() const { return context.nextPoll(nodeLimit); }

bool Orv::pollStop() {
  // A helper (no node limit, no clock, nothing kept whole) ends at the main
  // thread's word alone, at any depth.
  if (context.pollStop(nodeLimit, pollCountdown, comdepth > keptDepth,
                       [this] { return rootHasMove && timer.elapsed() > maximumTime; }))
    aborted = true;
  return aborted;
}

// ---------------------------------------------------------------------------
// Transposition table
// ---------------------------------------------------------------------------

float Orv::probeHash(int depth, float alpha, float beta) { return probeRecord(probeTable(0), depth, alpha, beta); }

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
  table.store(cb->getHashKey(), move, nextBestMove, score, depth, nodetype, known, comdepth - depth,
              conf.bestMovesDepth);
}

}  // namespace orv
