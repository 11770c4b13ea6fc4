#pragma once
// StrongSearch: the second search, chosen with search=strong (settings.ini),
// the UCI option Search or orv-bench --search strong. It plays on the same
// board and move generation as the classic search, with its own evaluation
// (strong_eval.h; strongEval=classic gives it the classic one), driven by
// the same engine object (set, setTime, run, stop, bestSoFar, done), which
// hands it a SearchContext; it owns its search functions, move ordering,
// table and time use.
//
// Scores are whole centipawns inside (the evaluation's pawns x 100, rounded);
// a mate is MATE minus its distance in plies from the root. The reports the
// front ends get are pawns as floats, a mate as +-Orv::INFINITE with its
// distance in moves beside it.
//
// Search: iterative deepening with aspiration windows over a fail-soft
// principal-variation search; check extension, null move, reverse futility,
// late-move reductions from a table, late-move, futility and exchange
// pruning, internal iterative reduction; a quiescence search over the
// captures minus those that lose material by exchange (every evasion when
// in check). Ordering, staged by MovePicker (search/move_picker.h): the
// table move, winning captures by victim and attacker, killers, the
// counter-move, history by piece and square, losing captures. The margins
// and reductions are one table, search/search_params.h.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "board/chessboard.h"
#include "eval/evaluator.h"
#include "search/move_picker.h"
#include "search/root_lines.h"
#include "search/search_context.h"
#include "search/strong_table.h"

namespace orv {

class StrongSearch {
 public:
  static constexpr int MAX_PLY = 128;        // rows of the ply stack
  static constexpr int MAX_DEPTH = 100;      // deepest iteration
  static constexpr int MATE = 32000;         // mate at the root; mate in p plies is MATE - p
  static constexpr int MATE_BOUND = MATE - MAX_PLY;  // scores beyond it are mates
  static constexpr int INFINITE_SCORE = MATE + 1;
  static constexpr int MAX_MOVES = 256;
  static constexpr int MAX_LINES = MAX_ROOT_LINES;  // root lines ranked at most (MultiPV)

  // The search of one thread over `context` (its board, counters, clock,
  // reports and outcome; the limits and the weights come with each search).
  // The main thread's search makes its table; a helper's searches in the
  // main one's.
  explicit StrongSearch(const SearchContext& context);
  ~StrongSearch();
  StrongSearch(const StrongSearch&) = delete;
  StrongSearch& operator=(const StrongSearch&) = delete;

  // One search of the context's board, in two steps around the engine's
  // root work (book, single move, helpers): begin() takes the limits, makes
  // the table `tableBytes` large (false when the memory cannot be had),
  // starts the counters and sets the budget; search() then runs the
  // iterations over the `legal` root moves allowed (more than one) and
  // returns the move, `firstLegal` when no iteration gives one.
  bool begin(const SearchLimits& limits, int64_t tableBytes);
  Move* search(int legal, Move* firstLegal);
  // A helper thread's search in the main thread's table `shared`:
  // iterations until the main thread stops it; thread `threadNumber`
  // (from 1) starts a ply deeper when odd.
  void runHelper(const SearchLimits& limits, StrongTable* shared, int threadNumber);
  // The table this search plays in (the helpers search in it too).
  [[nodiscard]] StrongTable* playingTable() { return table; }
  // A new game: empties the table and the ordering statistics.
  void clear();
  // Gives the table's memory back while the classic search plays; the next
  // strong search makes a new one.
  void releaseTable() {
    ownTable.reset();
    table = nullptr;
  }
  // Makes the table `bytes` large (a new one is built before the old one
  // goes, untouched; false, with the old one kept, when the system cannot
  // give it); with `touch` its pages are written now, on `threads` threads.
  bool prepareTable(int64_t bytes, bool touch, int threads);
  // The table's move for the position on `board` if it is legal there.
  [[nodiscard]] Move* tableMove(Chessboard& board);

  // Moves to mate from a score: positive when the side to move mates, 0 for no mate.
  [[nodiscard]] static int mateMoves(int score) {
    if (score >= MATE_BOUND) return (MATE - score + 1) / 2;
    if (score <= -MATE_BOUND) return -((MATE + score) / 2);
    return 0;
  }

 private:
  struct PlyState {
    int staticEval = 0;
    Move* move = nullptr;        // the move made from this ply (null: a null move)
    std::array<Move*, 2> killers{};
  };
  // One ranked root line of an iteration (MultiPV above 1).
  struct RootLine {
    Move* move = nullptr;
    int score = 0;
    int length = 0;
    std::array<Move*, MAX_PLY + 1> moves{};
  };
  // The whole lists of the root and of the evasions in quiescence, and the
  // quiet moves a node searched (for the history).
  struct MoveRow {
    std::array<Move*, MAX_MOVES> moves;
    std::array<bool, MAX_MOVES> checks;
    std::array<Move*, 64> quietsTried;
  };

  int iterate(int depth, int previous);
  int search(int alpha, int beta, int depth, int ply, bool cutNode);
  int quiescence(int alpha, int beta, int ply);
  int evaluate();
  // A draw's score for the side to move when it is the engine (the
  // contempt, in centipawns, against it); the opponent's is its negation.
  [[nodiscard]] int drawScore() const;
  bool poll();
  bool repeated() const;
  void rewardQuiet(Move* m, int ply, int depth, MoveRow& row, int quietCount);
  void report(int depth, int score, std::span<Move* const> line, int number);
  // The iterations of a search ranking `wanted` root lines; returns the best move.
  Move* rankLines(int wanted, int lastDepth, Move* firstLegal);
  // This iteration's line from the root's line table, or `move` alone when
  // the table's line is another move's.
  void takeRootLine(RootLine& into, Move* move, int score) const;
  void startSearch();
  // The search's make and take-back: the board's, then the evaluator's hook.
  bool makeMove(Move* m);
  void unmakeMove();
  void countPieces(const Move& m, int sign);
  [[nodiscard]] int historyOf(const Move* m) const;
  [[nodiscard]] static int pieceIndex(char c);
  [[nodiscard]] static int toSquare(const Move* m) { return destinationSquare(m); }
  [[nodiscard]] static int scoreToTable(int s, int ply);
  [[nodiscard]] static int scoreFromTable(int s, int ply);

  SearchContext ctx;
  // The evaluation this search plays with (this thread's own), and the
  // weights it reads: a search whose limits bring other weights makes a
  // new one.
  std::unique_ptr<Evaluator> evaluator;
  const EvalWeights* evaluatorWeights = nullptr;
  EvaluatorKind evaluatorKind = EvaluatorKind::Classic;
  void useWeightsInPlay();
  bool engineWhite = true;  // the side to move at the root is White (draws count against it)
  std::unique_ptr<StrongTable> ownTable;  // the main thread's
  StrongTable* table = nullptr;
  // The object lives on the heap (the engine makes it), so these tables
  // are plain members.
  std::array<PlyState, MAX_PLY + 4> plies{};
  std::array<MoveRow, MAX_PLY + 1> rows{};
  std::array<MovePicker, MAX_PLY + 1> pickers{};
  std::array<std::array<Move*, MAX_PLY + 1>, MAX_PLY + 1> pvTable{};
  std::array<int, MAX_PLY + 1> pvLength{};
  std::array<Move*, MAX_PLY + 1> pvLine{};  // the last completed iteration's line
  int pvLineLength = 0;
  // History by moving piece (12) and destination square, and the reply
  // that refuted each piece's move to each square.
  HistoryTable history{};
  std::array<std::array<Move*, 64>, 12> counterMoves{};

  // Knights, bishops, rooks and queens of each side (index: is white) on
  // the board of the line searched, kept by makeMove and unmakeMove.
  std::array<int, 2> pieces{};
  int rootDepth = 0;
  int rootScore = 0;
  int32_t softMs = 0;             // 0: no soft limit
  int completedDepth = 0;
  Move* rootBest = nullptr;       // best move of the last completed iteration
  Move* iterationBest = nullptr;  // the running iteration's, once a root move raised alpha
  // Root moves this line of a ranked iteration leaves out (those ranked before it).
  std::span<Move* const> excluded;
  RootLines<RootLine> lines;
  int32_t pollCountdown = 0;
  int32_t hardMs = 0;             // 0: no hard limit
  bool aborted = false;
  int selDepth = 0;
};

}  // namespace orv
