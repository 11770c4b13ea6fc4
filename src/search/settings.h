#pragma once
// Engine settings with their built-in defaults. The front end reads
// "./settings.ini" into one of these at start; the engine keeps a copy.
#include <cstdint>
#include <string>
#include <string_view>

#include "board/chessboard.h"
#include "eval/evaluator.h"

namespace orv {

// Largest transposition-table size (hashsize=, the UCI Hash option): beyond
// it the bucket arithmetic and the entry pool no longer fit comfortably.
inline constexpr int32_t MAX_HASHSIZE = 1 << 26;

// Game moves are refused from this position number on, in both protocols, so
// that a search on top of the game always has room in the board's line.
inline constexpr int MAX_GAME_MOVENR = Chessboard::MAX_GAME_LENGTH - 300;

// Which search plays: the classic one, or the strong one with modern
// pruning and its own evaluation (search= in settings.ini, the UCI option
// Search, orv-bench --search).
enum class SearchKind { Classic, Strong };

// The search a name chooses ("classic" or "strong", exactly); false for any
// other name, `kind` then unchanged.
inline bool searchKindNamed(std::string_view name, SearchKind& kind) {
  if (name != "classic" && name != "strong") return false;
  kind = name == "strong" ? SearchKind::Strong : SearchKind::Classic;
  return true;
}
inline const char* searchKindName(SearchKind kind) { return kind == SearchKind::Strong ? "strong" : "classic"; }

// The evaluation the strong search plays with (strongEval= in settings.ini,
// the options StrongEval): its own (modern, the default) or the classic
// evaluation, for comparison.
inline bool strongEvalNamed(std::string_view name, EvaluatorKind& kind) {
  if (name != "modern" && name != "classic") return false;
  kind = name == "classic" ? EvaluatorKind::Classic : EvaluatorKind::Strong;
  return true;
}
inline const char* strongEvalName(EvaluatorKind kind) { return kind == EvaluatorKind::Classic ? "classic" : "modern"; }

// Which evaluation weights play (weights= in settings.ini, the UCI option
// Weights): the tuned vector of weights-tuned.txt with the strong search
// and the original one with the classic search (Auto), or either always.
// A weakened level keeps the original weights whatever the choice.
enum class WeightsChoice { Auto, Original, Tuned };

// The choice a name makes ("auto", "original" or "tuned", exactly); false
// for any other name, `choice` then unchanged.
inline bool weightsChoiceNamed(std::string_view name, WeightsChoice& choice) {
  if (name == "auto") choice = WeightsChoice::Auto;
  else if (name == "original") choice = WeightsChoice::Original;
  else if (name == "tuned") choice = WeightsChoice::Tuned;
  else return false;
  return true;
}
inline const char* weightsChoiceName(WeightsChoice choice) {
  return choice == WeightsChoice::Tuned ? "tuned" : choice == WeightsChoice::Original ? "original" : "auto";
}

struct Settings {
  int32_t bestMovesDepth = 4;   // fixed: minimum depth of a table store to keep its move
  int32_t hashsize = 300000;    // requested size of the transposition table
  int32_t threads = 1;          // search threads (the key threads=, 1 to Orv::MAX_THREADS)
  float contempt = 0.75f;
  std::string book = "./book64d104.bin";
  bool postThinking = true;
  bool useBook = true;
  bool useNullMove = true;
  bool useFutility = true;
  bool useLMR = true;
  // The xboard protocol plays the classic search unless told otherwise, UCI
  // the strong one; a search= line chooses for both.
  SearchKind searchKind = SearchKind::Classic;
  bool searchKindGiven = false;  // a search= line was read
  WeightsChoice weightsChoice = WeightsChoice::Auto;
  EvaluatorKind strongEval = EvaluatorKind::Strong;
};

}  // namespace orv
