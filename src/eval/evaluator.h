#pragma once
// Evaluator: the static evaluation a search plays with, one per search
// thread. The search tells it where the line goes: startSearch at the root,
// afterMake and afterUnmake around every move it makes on the board (its
// make/unmake wrapper; a null move is not a move), and asks evaluate at the
// nodes that need a score. Whatever depends on the line and not only on the
// position (the classic evaluation's castling bonus, the engine's colour)
// is the evaluator's own state, kept up by these calls, so a search only
// reports its moves.
//
// Choosing another evaluation is a new EvaluatorKind and a case in
// makeEvaluator; the searches stay as they are.
#include <memory>

namespace orv {

class Chessboard;
struct EvalWeights;
struct Move;

class Evaluator {
 public:
  virtual ~Evaluator() = default;

  // A new search from the position on `root`, whose side to move is the
  // engine's. Forgets whatever the last search left (caches included: the
  // weights may have changed in between).
  virtual void startSearch(const Chessboard& root) = 0;
  // After b.doMove(m) made m (b is the position after it).
  virtual void afterMake(const Chessboard& b, const Move& m) = 0;
  // After b.undoMove() took back the move of the latest unmatched afterMake.
  virtual void afterUnmake(const Chessboard& b) = 0;
  // The score of the position on b, in pawns, from the side to move's view.
  [[nodiscard]] virtual float evaluate(const Chessboard& b) = 0;
  // The same score in whole centipawns (the strong search's unit): an
  // evaluation counted in centipawns gives it exactly, another rounds.
  [[nodiscard]] virtual int evaluateCentipawns(const Chessboard& b);
};

enum class EvaluatorKind {
  Classic,  // ClassicEvaluator: the engine's own evaluation (classic_evaluator.h)
  Strong,   // StrongEvaluator: the strong search's evaluation (strong_eval.h)
};

// An evaluator of `kind` reading `weights` (which must outlive it; they are
// read at every evaluation, so a change between searches takes effect). The
// strong evaluator reads the playing strong weights (strong_weights.h) instead.
[[nodiscard]] std::unique_ptr<Evaluator> makeEvaluator(EvaluatorKind kind, const EvalWeights& weights);

}  // namespace orv
