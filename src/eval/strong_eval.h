#pragma once
// StrongEvaluator: the strong search's evaluation, in integer centipawns.
//
// Every term has a middlegame and an endgame weight (strong_weights.h); the
// two sums are blended by the game phase (knights and bishops 1, rooks 2,
// queens 4, at most 24 = all pieces on), after the endgame sum is scaled
// down in endings that are hard to win (scaleFactor). The side to move gets
// the tempo term.
//
// Material and piece-square sums, the phase and the pawn key are kept by
// the make/take-back hooks from the squares a move changes; the rest is
// computed at each evaluation from bitboards of the grid, the pure pawn
// terms through a fixed-size cache keyed by the pawns.
//
// The trace: evaluate with a StrongTrace counts, for every term, White's
// count minus Black's, and records the phase, the scale and the side to
// move; traceScore turns a trace and weights back into the same score, so
// a tuner gets exact gradients.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "eval/evaluator.h"
#include "eval/strong_weights.h"

namespace orv {

struct StrongTrace {
  std::array<int32_t, STRONG_TERM_COUNT> coef{};  // White's count minus Black's
  int phase = 0;          // 0 (bare kings and pawns) .. 24
  int scale = 64;         // the endgame sum's scale, out of 64
  bool whiteToMove = true;
};

// The score a trace gives under `w`, from the side to move's view.
[[nodiscard]] int traceScore(const StrongTrace& t, const StrongWeights& w);
// Middlegame and endgame sums of a trace under `w`, White's view, unscaled.
[[nodiscard]] Score traceSums(const StrongTrace& t, const StrongWeights& w);

// The `eval` listing of b under `w`: every term that counts, with its count
// (White's minus Black's) and its middlegame and endgame share, the totals
// of each group, then the phase, the scale and the blend, in lines of text.
[[nodiscard]] std::vector<std::string> strongEvalListing(const Chessboard& b, const StrongWeights& w);

class StrongEvaluator final : public Evaluator {
 public:
  static constexpr int MAX_PHASE = 24;
  static constexpr int FULL_SCALE = 64;
  static constexpr int PAWN_CACHE_ENTRIES = 8192;  // a power of two

  explicit StrongEvaluator(const StrongWeights& w);
  ~StrongEvaluator() override;

  void startSearch(const Chessboard& root) override;
  void afterMake(const Chessboard& b, const Move& m) override;
  void afterUnmake(const Chessboard& b) override;
  [[nodiscard]] float evaluate(const Chessboard& b) override {
    return static_cast<float>(evaluateCentipawns(b)) / 100.0f;
  }
  [[nodiscard]] int evaluateCentipawns(const Chessboard& b) override;

  // The score of b from scratch (no incremental state, no cache), with the
  // trace of its terms when `trace` is given.
  [[nodiscard]] int evaluateFresh(const Chessboard& b, StrongTrace* trace);
  // Whether the incremental sums agree with a recount of the grid b holds.
  [[nodiscard]] bool incrementalAgrees(const Chessboard& b) const;

 private:
  struct Incremental {
    Score psqt;           // material + piece-square, White's view
    int phase = 0;        // unclamped
    uint64_t pawnKey = 0;
  };
  struct Change {
    int8_t square;
    char before;
  };
  struct Undo {
    Incremental state;
    int count = 0;
    std::array<Change, 8> changes;
  };
  struct PawnEntry;

  void rebuild(const Chessboard& b);
  void setSquare(int sq, char c);
  template <bool Traced>
  int compute(const Chessboard& b, const Incremental& inc, StrongTrace* trace);

  const StrongWeights& weights;
  std::array<char, 64> grid{};  // the evaluator's copy of the board's squares
  // The same squares as bitboards (bit 8 x rank + file) by colour and piece
  // (pawn, knight, bishop, rook, queen, king), kept with `grid`.
  std::array<std::array<uint64_t, 6>, 2> pieceBits{};
  void flipBit(char letter, int sq);
  // Material plus piece-square value of each piece (colour x 6 + piece) on
  // each square, signed for White's view: what setSquare adds and takes away.
  std::array<std::array<Score, 64>, 12> pieceSquare{};
  void fillPieceSquares();
  Incremental inc;
  std::unique_ptr<std::array<Undo, Chessboard::MAX_GAME_LENGTH>> undo;
  std::unique_ptr<PawnEntry[]> pawnCache;
};

}  // namespace orv
