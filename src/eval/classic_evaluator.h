#pragma once
// ClassicEvaluator: the engine's own evaluation (evaluation.h) behind the
// Evaluator interface, with what it reads besides the position: the line's
// castling bonus (`castle`, from White's side), the engine's colour
// (`topcaller`), the pawn summary it refreshes (`ps`) and the cache of this
// search's scores.
//
// The hooks keep `castle` by the line's rule: castling earns its side
// CASTLE_BONUS, and a move other than castling that takes both rights from
// a side that held both costs that side as much; taking the move back gives
// the value before it. The classic search applies its own form of the rule
// (the rights test fires once per node and not in the quiescence search)
// and writes `castle` itself, through the engine's member of that name.
#include <array>

#include "board/castling.h"
#include "board/chessboard.h"
#include "eval/eval_cache.h"
#include "eval/evaluation.h"
#include "eval/evaluator.h"
#include "eval/pawn_structure.h"
#include "eval/weights.h"

namespace orv {

class ClassicEvaluator final : public Evaluator {
 public:
  // Half a pawn for castling, and the same taken from a side that gives up
  // both castling rights without castling.
  static constexpr float CASTLE_BONUS = 0.5f;

  explicit ClassicEvaluator(const EvalWeights& w) : weights(&w) {}

  void startSearch(const Chessboard& root) override {
    topcaller = root.wturn;
    castle = 0.0f;
    cache.clear();
  }

  void afterMake(const Chessboard& b, const Move& m) override {
    castleBefore[static_cast<std::size_t>(b.movenr - 1)] = castle;
    // After the move the opponent is to move.
    if (m.castle) {
      castle += b.wturn ? -CASTLE_BONUS : CASTLE_BONUS;
      return;
    }
    // Most moves keep every right (the same snapshot): nothing was lost.
    const CastleStatus* const* rights = b.castleStatus.data() + b.castleStatus.size();
    if (rights[-1] == rights[-2]) return;
    const CastleStatus& before = *rights[-2];
    const CastleStatus& after = *rights[-1];
    if (bothRightsLost(before, after, true)) castle -= CASTLE_BONUS;
    if (bothRightsLost(before, after, false)) castle += CASTLE_BONUS;
  }

  void afterUnmake(const Chessboard& b) override { castle = castleBefore[static_cast<std::size_t>(b.movenr)]; }

  // The cached score when this search has met the position under the same
  // bonus and colour, else a fresh one.
  [[nodiscard, gnu::always_inline]] float evaluate(const Chessboard& b) override {
    return cache.get(b, castle, topcaller, [this, &b] { return evaluation(b); });
  }
  // The evaluation itself, without the cache.
  [[nodiscard]] float evaluation(const Chessboard& b) { return orv::evaluation(b, *weights, ps, castle, topcaller); }

  // The weights it reads: the engine points it at the weights in play
  // between searches (never null).
  const EvalWeights* weights;
  float castle = 0.0f;     // castling bonus of the current line, White's side
  bool topcaller = false;  // the engine plays White (the side to move at the root)
  PawnStructure ps;
  EvalCache cache;

 private:
  // castleBefore[p]: `castle` before the move made from position number p.
  std::array<float, Chessboard::MAX_GAME_LENGTH> castleBefore{};
};

}  // namespace orv
