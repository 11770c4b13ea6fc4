#pragma once
// Orv: the engine object. The front end hands it the board and depth limit
// (set) and the clocks (setTime), then runs `run` on a new thread; the search
// leaves its move in bestSoFar and raises `done`.
//
// Search: iterative deepening from depth 2 over a negamax alpha-beta search
// (abe) with check and recapture extensions, null move, futility pruning,
// late-move reductions, a transposition table, killers and a decaying
// history table, and a quiescence search over the board's good captures.
// Scores are 32-bit floats in pawns; a forced mate is +-INFINITE with no
// distance. Everything a search node needs is allocated here, once.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "eval/classic_evaluator.h"
#include "eval/pawn_structure.h"
#include "eval/weights.h"
#include "book/book.h"
#include "search/hash_value.h"
#include "search/helper_pool.h"
#include "search/root_lines.h"
#include "search/history.h"
#include "search/killer_moves.h"
#include "search/search_context.h"
#include "search/search_report.h"
#include "search/settings.h"
#include "search/search_table.h"
#include "search/strength.h"
#include "search/time_manager.h"
#include "search/timer.h"

namespace orv {

class StrongSearch;
class StrongTable;

class Orv {
 public:
  // --- constants of the search ---
  static constexpr float INFINITE = std::numeric_limits<float>::max();  // mate score
  static constexpr float NOHASH = 9999.0f;  // a table probe found nothing usable
  static constexpr int nullmoveReduction = 2;
  static constexpr int MAX_PLY = 40;        // rows of the per-ply move lists
  static constexpr int MAX_MOVES = 300;     // room per row (a position has at most 218)
  static constexpr int MAX_DEPTH = 20;      // the front end's depth limit
  // Nodes (alpha-beta and quiescence together) between two looks at `stop`
  // and the budget inside an iteration.
  static constexpr int32_t STOP_POLL_NODES = SearchContext::POLL_NODES;

  // Sizes the table from conf.hashsize, copies contempt and postThinking and,
  // when conf.useBook is set, loads the book (which prints its own messages).
  explicit Orv(const Settings& conf);
  ~Orv();
  Orv(const Orv&) = delete;
  Orv& operator=(const Orv&) = delete;

  // --- the front end's interface ---
  // Hands over the board and the depth limit, and clears `stop` and `done`:
  // the front end calls this before it starts the thread, so a stop request
  // made right after the start is never lost.
  void set(Chessboard& board, int depth);
  void setTime(int orvsTime, int oppTime, int moves, int base, int inc);
  void setPost(bool value) { postThinking = value; }
  // Thread body: one search. Always leaves a move in bestSoFar (when the
  // side to move has one) and sets `done`; no exception escapes.
  void run();

  // Set from any thread, `stop` ends the search within STOP_POLL_NODES nodes:
  // the running iteration unwinds at once and the move is the best root
  // move of the last completed iteration, or of the running one once its
  // first root move is finished. Depth 2 always runs to the end, so a
  // stop request never leaves the engine without a searched move.
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  Move* bestSoFar = nullptr;

  // --- limits besides the clock (each off at its default) ---
  // Ends the search like a stop request once this many nodes (alpha-beta and
  // quiescence, every thread's) are searched, even inside depth 2 (the move
  // is then the first legal one until a root move is searched); 0: no limit.
  // The main thread looks at the count in time to stop exactly at the limit
  // by its own nodes; a helper posts its count every STOP_POLL_NODES of its
  // nodes and ends within STOP_POLL_NODES of the stop, so with n threads
  // the search ends within nodeLimit + 2 x (n - 1) x STOP_POLL_NODES.
  int64_t nodeLimit = 0;
  // When rootMoveCount > 0, the root searches only these moves (each must be
  // legal in the root position) and the book is not consulted.
  std::array<Move*, MAX_MOVES> rootMoves{};
  int32_t rootMoveCount = 0;
  // --- several root lines and weakened play (each off at its default) ---
  // With multiPV > 1 each iteration ranks that many root moves (at most the
  // root's move count): line 1 is searched as the single-line search does,
  // then each further line with the moves of the lines before it left out
  // of the root, every one with the full window; the lines are then put
  // best first and reported together (IterationReport::line counts them),
  // and the move is line 1's. Only the main thread ranks lines: helpers
  // search the whole root as always.
  static constexpr int MAX_LINES = MAX_ROOT_LINES;
  int32_t multiPV = 1;
  // --- which search plays: resolved here, where the choice or the level changes ---
  // The search chosen (settings `search`, kept in conf.searchKind), between
  // searches; the constructor takes the settings' choice.
  void chooseSearch(SearchKind kind);
  // 0 .. FULL_STRENGTH (strength.h), between searches: below full strength
  // the level's own search plays, capped by the level's depth and nodes; a
  // classic level ranks at least its number of lines (reporting only the
  // first multiPV of them) and plays the line that chooseLine draws from
  // the last complete ranking, a strong level plays its best line.
  void setStrengthLevel(int32_t level);
  [[nodiscard]] int32_t strengthLevel() const { return playingLevel; }
  // The search that plays: the chosen one at full strength, the level's own
  // below it (the searches the levels' ratings were measured with).
  [[nodiscard]] SearchKind playingSearch() const { return playing; }
  [[nodiscard]] bool strongPlays() const { return playing == SearchKind::Strong; }
  // The tuned evaluation weights (weights-tuned.txt, read once at start),
  // when they were read; without them every choice plays the original ones.
  // Set between searches: the weights in play may be these, in place.
  std::optional<EvalWeights> tunedWeights;
  // Whether the next search plays the tuned weights: with weights=tuned,
  // and with weights=auto while the strong search plays; never at a
  // classic level, and not when no tuned weights were read.
  [[nodiscard]] bool tunedWeightsPlay() const;
  // The weights the search plays with: the tuned ones when they play, else
  // the engine's own (`weights`: the original defaults unless a caller set
  // others). Chosen with the search (chooseSearch, setStrengthLevel) and
  // again by run(), which sees a weights choice or a tuned vector set since;
  // both searches and the helpers read them in place, nothing copies them.
  [[nodiscard]] const EvalWeights& weightsInUse() const { return *weightsInPlay; }
  // The weakened levels' draws, seeded from the clock (tests seed it).
  std::mt19937 levelGenerator;
  // Replaces the playing search's table by one sized for `hashsize`
  // entries (between searches). The classic table is built before the old
  // one goes, untouched pages and all; when the system cannot give it, the
  // old table stays and the answer is false. While the strong search plays,
  // its table takes the size instead (the old one going first, the new one
  // touched) and the classic one stays at its smallest.
  bool resizeTable(int32_t hashsize);
  // While the strong search plays, the classic table gives its memory back
  // (the strong search keeps a table of its own of the same size); the
  // classic search takes it again at its next search, and the strong
  // search's table goes then.
  void releaseClassicTable();
  // Between searches, after the table size, the threads, the search or the
  // level changed: the search that will play gets its table at the
  // engine's size, made ready now, and the other search's table gives its
  // memory back first, so that one table is resident and the next search
  // allocates nothing large. False when the memory cannot be had (the
  // search then plays with the table it had).
  bool readyTables();
  // The memory the table built for `hashsize` takes (its bucket count is
  // the prime above the size moved off a power of two, up to 1.26 x it).
  [[nodiscard]] static int64_t tableBytes(int32_t hashsize);
  // The largest hashsize whose table takes at most `bytes` (at least 1).
  [[nodiscard]] static int32_t hashsizeForBytes(int64_t bytes);
  // Per mille of the table's entry pool in use.
  [[nodiscard]] int hashfull() const;
  // Empties the transposition table (in either form).
  void clearTable();
  // The table's best move for the position on `board`, as a move of that
  // board (not yet tested for legality), or null.
  [[nodiscard]] Move* tableMove(Chessboard& board);

  // --- threads ---
  // One thread is the engine described above, unchanged. With n > 1 the
  // search runs Lazy SMP: n - 1 helper threads (HelperPool) search the same
  // root, each on its own board (built in memory from the move table of
  // `board`, which must number its moves as the boards searched later do:
  // any board whose tables were read whole) with its own move lists,
  // killers, history, pawn summary and evaluation cache, and share only the
  // transposition table, which takes its shared form (SharedTable) with the
  // same memory, and the stop signal. The main thread alone chooses the
  // move, reports and keeps the clock; it stops the helpers when it ends.
  // Between searches only; false, with nothing changed, when the memory for
  // it cannot be had.
  bool setThreads(int n, const Chessboard& board);
  // The worker of helper thread `threadNumber` (from 1): a board over a copy
  // of `moves` and the per-thread state of the search `kind` over it (the
  // classic one: an engine of its own made with `helperSettings`,
  // HelperPool::settingsFor; the strong one: a StrongHelper). A task of the
  // other search makes that search's state in place of the first; the
  // board stays.
  [[nodiscard]] static std::unique_ptr<HelperPool::Worker> makeHelper(const MoveTable& moves,
                                                                      const Settings& helperSettings,
                                                                      int threadNumber,
                                                                      SearchKind kind = SearchKind::Classic);
  [[nodiscard]] int threadCount() const { return 1 + helpers.size(); }
  // A documented ceiling, whatever the machine reports.
  static constexpr int MAX_THREADS = 64;
  // Nodes of the current search, every thread's (alpha-beta and quiescence).
  [[nodiscard]] int64_t searchedNodes() const { return nodes + qnodes + helpers.nodes(); }

  // --- search entry points ---
  // One full search of the board given to `set`; returns computers_move.
  Move* getMove();
  // The budget for this move in ms; also stored in maximumTime.
  int32_t getMaxTime(int32_t myTime, int32_t oppTime);
  // The time in ms the search that plays takes on `clock` for the position
  // on `board` (a front end's backstop; nothing is stored): the classic
  // budget, or the strong search's hard limit, its soft one for a ponder
  // search (whose time counts from the ponderhit, without a clock).
  [[nodiscard]] int32_t budgetFor(const ClockState& clock, const Chessboard& board, bool ponder) const;
  // The principal variation read back from the table: comdepth entries,
  // empty after the first gap; an empty span after a book move.
  std::span<Move* const> bestline();
  // IterationReport::scoredLine for the root move `first` and root score
  // `score` (side to move's view).
  std::span<Move* const> scoredLine(Move* first, float score);

  // The alpha-beta search of the position on the board; the score is the
  // side to move's, within [alpha, beta].
  //   depth          plies left to search (extensions add, reductions take off)
  //   alpha, beta    the window
  //   level          comdepth at the root, one less per ply: ply index = comdepth - level
  //   castleAtEntry  the line's castling bonus on entry, restored after every move
  //   extend         the move that led here answered a check: search one ply deeper
  //   inNullMove     inside a null-move search: no repetition test at the node, no store
  //   noNullMove     the move that led here was a null move: no second one
  float abe(int depth, float alpha, float beta, int level, float castleAtEntry, bool extend,
            bool inNullMove, bool noNullMove);
  // The quiescence search: stand pat or play the board's good captures.
  //   alpha, beta  the window
  //   level        as in abe (ply index = comdepth - level)
  //   known        the position's table record when the caller holds it (a
  //                record, once made, stays the position's for the whole search)
  float quiscentSearch(float alpha, float beta, int level, const HashValue* known = nullptr);
  [[nodiscard]] float evaluation();

  // --- transposition table ---
  [[nodiscard]] float probeHash(int depth, float alpha, float beta);
  // probeHash's verdict on the record e (nullptr: nothing stored).
  [[nodiscard]] static float probeRecord(const HashValue* e, int depth, float alpha, float beta);
  // `known`: the position's record when the caller already holds it.
  void storeHash(float score, int depth, Move* move, int nodetype, Move* nextBestMove,
                 HashValue* known = nullptr);

  // --- move ordering ---
  // Scores the first n moves of list and sorts them, lowest score first,
  // leaving each score in the move's `score` (a plain-list form for tools
  // and tests: it writes the board's moves, so the search never calls it).
  // The list is the one the board's last generation call filled: its check
  // flags are the board's listChecks.
  void templistSort(Move** list, int ply, int n);
  // The search's form: scores the first n moves of list and keeps their
  // check flags as the generator left them (list must be the list the
  // board's last generation call filled, whose flags are in the board's
  // listChecks), but sorts only as far as
  // orderedMove asks; the moves it hands out come in templistSort's order.
  // The list itself stays as it is.
  void orderMoves(Move** list, int ply, int n, const HashValue* known = nullptr);
  // The i-th move of the row that orderMoves set up at ply (i counts up from 0).
  Move* orderedMove(int ply, int i) {
    RowOrder& o = rowOrder[ply];
    if (i >= o.ready) settleOrder(o, i);
    return o.list[o.entries()[i].ref >> 1];
  }
  // The check flag the i-th move had when orderMoves was called (after
  // orderedMove(ply, i)).
  [[nodiscard]] bool orderedCheck(int ply, int i) const { return (rowOrder[ply].entries()[i].ref & 1) != 0; }
  static void QuickSort(Move** a, int lo, int hi);
  static void swap(Move** a, int i, int j) {
    Move* t = a[i];
    a[i] = a[j];
    a[j] = t;
  }
  // Upper-cased letter: P 1, N 3, B 3, R 5, Q 9, anything else 0 (the
  // board's table, board/piece_values.h).
  [[nodiscard]] static int pieceVal(char c) { return pieceValue(c); }

  // --- collaborators ---
  Settings conf;
  SearchTable table{1};      // sized from conf.hashsize by the constructor
  KillerMoves killermoves;   // survives from search to search
  History history;           // cleared at every search start
  Timer timer;
  std::mt19937 generator;    // the book's draws only
  Book book;
  // The engine's own evaluation weights (see weightsInUse for those in play).
  EvalWeights weights;
  // The classic search's evaluation, with the state it reads besides the
  // position; ps, castle, topcaller and weightsInPlay are the engine's
  // names for it.
  ClassicEvaluator classicEvaluator{weights};
  PawnStructure& ps = classicEvaluator.ps;

  // The move-ordering weights.
  std::array<float, 16> sort = {0.73f, 2.27f, 2.66f, 1.8f, 2.2f, 0.0f, 3.0f, 0.08f,
                                0.6f,  0.99f, 1.71f, 5.0f, 0.2f, 1.33f, 0.64f, 0.29f};

  // --- per-ply storage, indexed by ply index = comdepth - level ---
  std::array<std::array<Move*, MAX_MOVES>, MAX_PLY> movelists{};

  // One move of a row being ordered: its score, and 2 x its place in the
  // list plus 1 if it gave check when it was generated.
  struct OrderEntry {
    float key;
    int32_t ref;
  };
  // A row being sorted lazily: its entries, and the parts still unsorted as
  // [lo, hi] pairs (disjoint, at least two moves each, leftmost on top).
  // Entries before `ready` are in their final places.
  // What a row's scores depend on besides the board, the history and the weights.
  struct RowContext {
    Move* tableMove = nullptr;
    Move* secondMove = nullptr;
    Move* killer = nullptr;
  };
  struct RowOrder {
    // The entries, from slot 1: the sort's downward scan may stop on slot 0.
    std::array<OrderEntry, MAX_MOVES + 1> slots;
    OrderEntry* entries() { return slots.data() + 1; }
    const OrderEntry* entries() const { return slots.data() + 1; }
    // A row whose table move is handed out before the others are scored
    // (see orderMoves): what scoring them needs, and entry 0's own ref.
    bool deferred = false;
    RowContext context;
    int32_t ply = 0;
    int32_t size = 0;
    int32_t firstRef = 0;
    std::array<int32_t, MAX_MOVES / 2 + 1> lo;
    std::array<int32_t, MAX_MOVES / 2 + 1> hi;
    Move** list = nullptr;
    int32_t top = 0;
    int32_t ready = 0;
  };

  // --- search variables ---
  Chessboard* cb = nullptr;
  int32_t comdepth = 0;        // the iteration being searched
  int32_t depthLimit = MAX_DEPTH;
  // The depth a caller asked for ("go depth N", a mate search): the strong
  // search ends there. None: it searches until its time, its nodes or a
  // stop. set() takes a depth below MAX_DEPTH as asked; the search cycle
  // then puts its request's own answer here.
  std::optional<int32_t> depthAsked;
  Move* currmove = nullptr;    // the move that led to the current node
  Move* computers_move = nullptr;
  float poseval = 0.0f;        // last iteration's score, White's side
  bool& topcaller = classicEvaluator.topcaller;  // side to move at the root (true = White)
  float contempt;
  float contemptBase;
  float& castle = classicEvaluator.castle;       // castling bonus of the current line, White's side
  int64_t nodes = 0;
  int64_t qnodes = 0;
  int32_t deepestPly = 0;      // largest ply index entered in this classic search

  // --- clock (see time_manager.h) ---
  ClockState clock;
  bool timedGame = false;
  int32_t maximumTime = std::numeric_limits<int32_t>::max();
  // A fixed budget in ms instead of the clock budget when > 0 (xboard "st",
  // UCI "movetime", the EPD runner).
  int32_t moveTimeLimit = 0;

  // --- thinking output and book ---
  std::string thinkingLine;
  bool bookmove = false;
  bool postThinking = true;

  // Receives the search's reports; null: the thinking lines are printed.
  SearchListener* listener = nullptr;

  // The limits of the next search, as its search takes them.
  [[nodiscard]] SearchLimits searchLimits() const;
  // The strong search's depth: the one asked for, within a strong level's cap.
  [[nodiscard]] std::optional<int32_t> strongDepth() const;

  // Called after every completed iteration with its depth (tools and tests).
  std::function<void(int)> afterIteration;
  // Called at the root before root move `index` (from 0) of the iteration of
  // depth `depth` is made, after the root time check has let it through (tests).
  std::function<void(int depth, int index)> beforeRootMove;

 private:
  void printIterationLine(int depth);
  // Book move or single allowed move: answered (done set) without a search.
  bool answeredAtRoot(Move** list, int& legal);
  // The root moves this search is limited to (empty: all of them).
  [[nodiscard]] std::span<Move* const> allowedRoot() const {
    return {rootMoves.data(), static_cast<std::size_t>(rootMoveCount)};
  }
  [[nodiscard]] RowContext rowContext(int ply, const HashValue* known);
  // Whether the table move's score is below every other score the current
  // ordering and evaluation weights can give (tableMoveBound), remembered
  // with the weights it was worked out for.
  [[nodiscard]] bool tableMoveAlwaysFirst();
  [[nodiscard]] bool tableMoveBound() const;
  std::array<float, 21> leadWeights{};
  bool leadKnown = false;
  // Scores into out[0..n-1]; with RefsGiven the refs are there already
  // (with the check flags to use), otherwise they are made from the moves.
  // Without TableMoves the context's table moves must both be null.
  template <bool RefsGiven, bool TableMoves>
  // checks[i]: whether list[i] gives check (read only without RefsGiven).
  void scoreMoves(Move** list, const bool* checks, int ply, int n, OrderEntry* out, const RowContext& c);
  void settleOrder(RowOrder& o, int k);
  std::unique_ptr<RowOrder[]> rowOrder{new RowOrder[MAX_PLY]};
  void recoverFromFailure(const char* what);
  // The look at `stop` and the budget made every STOP_POLL_NODES nodes;
  // true (and `aborted` set) when the iteration must unwind now.
  bool pollStop();
  // Nodes until the next such look: fewer when a node limit is that close.
  [[nodiscard]] int32_t nextPoll() const;

  // Hard stop state. While `aborted` is set every node returns at once,
  // without storing, ordering updates or output: the scores of a cut
  // subtree mean nothing.
  int32_t pollCountdown = STOP_POLL_NODES;
  bool aborted = false;
  bool rootHasMove = false;  // a root move of this iteration raised alpha

  // --- several root lines (see multiPV) ---
  struct RootLine {
    Move* move = nullptr;
    float score = 0.0f;  // side to move's view
    // The line as UCI shows it (scoredLine), null after its last move.
    std::array<Move*, MAX_PLY + 1> moves{};
  };
  // The ranked search; `rootList` holds the `legal` root moves allowed
  // (more than one), `firstLegal` the fallback move.
  Move* searchLines(Move** rootList, int legal, Move* firstLegal);
  // Root lines of the iteration being searched, and the last complete ranking.
  RootLines<RootLine> lines;
  std::array<RootLine, MAX_LINES> rankedLines{};
  void reportLine(const RootLine& l, int number, int depth);
  std::array<Move*, MAX_PLY + 1> line{};  // bestline's storage
  std::array<Move*, MAX_PLY + 1> uciLine{};  // scoredLine's storage

  // --- threads (see setThreads) ---
  struct HelperWorker;
  struct ClassicHelper;
  HelperPool helpers;  // the main thread's; empty in a helper
  // This thread's node count, stored at every poll; the main thread adds up
  // the helpers' (relaxed: a count, ordered by nothing else).
  std::atomic<int64_t> publishedNodes{0};
  // The iterations a stop request never cuts (SearchLimits::keptDepth): 2
  // in the main thread, 0 in a helper, which ends at the main thread's word.
  int32_t keptDepth = 2;
  // What the helpers of the search starting now are given.
  [[nodiscard]] HelperTask helperTask() const;
  // The record of the position on the board, in probe slot `slot` (the
  // ply index inside the search, SearchTable::SPARE_SLOT outside a node).
  HashValue* probeTable(int slot) { return table.probe(cb->getHashKey(), cb->movetable, slot); }
  static_assert(SearchTable::SPARE_SLOT >= MAX_PLY + 4, "a null-move child may sit 3 plies below the last row");
  // A helper's classic engine takes its search's task: the root position
  // copied onto `board`, the main thread's settings, and the limits with
  // the weights, ordering weights and contempt in force.
  void takeHelperTask(const HelperTask& task, Chessboard& board);
  // A helper's classic search (its worker runs it on the helper's thread);
  // `threadNumber` counts from 1.
  void runHelper(int threadNumber);
  int32_t rootMovenr = 0;
  bool rootWturn = true;
  int64_t rootKey = 0;

  // What a search of this engine's thread reads and writes besides its own
  // state (the limits come with each search): the strong search works on a
  // copy, the classic one polls through it. It names members declared
  // above, so they are built before it.
  SearchContext context{SearchLimits{},
                        cb,
                        nodes, qnodes, publishedNodes, helpers,
                        stop, timer, clock, timedGame, maximumTime,
                        listener, postThinking, afterIteration, beforeRootMove,
                        bestSoFar, computers_move, poseval, thinkingLine};

  // The level, the search that plays and its weights (see chooseSearch and
  // weightsInUse): the one pointer to the weights in play is the classic
  // evaluator's; the strong search and the helpers are given it.
  int32_t playingLevel = FULL_STRENGTH;
  SearchKind playing = SearchKind::Classic;
  const EvalWeights*& weightsInPlay = classicEvaluator.weights;
  void resolvePlayingSearch();

  // --- the strong search (settings searchKind), made at its first use ---
  StrongSearch& strongSearch();
  // The strong search's move: the root work here, the iterations its own.
  Move* playStrong();
  std::unique_ptr<StrongSearch> strong;
  // The classic table is down to its smallest while the strong search plays.
  bool classicTableReleased = false;
  // Gives the classic table back its size (after the strong search played).
  void restoreClassicTable();
};

}  // namespace orv
