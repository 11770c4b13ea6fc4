#pragma once
// The strong search's margins and reductions as one table of
// {name, value, min, max, step}, and the late-move reduction table derived
// from it.
//
// In the default build every value is a compile-time constant: the search
// reads param::NAME, a constexpr copy of its table entry, exactly as if it
// were written in the search file. A tuning build (CMake -DORV_TUNING=ON)
// reads the same names from a mutable copy of the table instead; the UCI
// front end then offers each entry as a spin option, and a change rebuilds
// the reduction table, so a tuner can play matches over the margins without
// a new build. min and max bound what a tuner may set (each keeps the search
// sound: no divisor reaches zero, no window stops widening); step is the
// size of change a tuner would try first.
//
// What the entries mean (centipawns unless named otherwise; _X100 is a
// hundredth: 75 reads as 0.75):
//   ASPIRATION_*  from ASPIRATION_MIN_DEPTH on, an iteration starts in a
//                 window of +-ASPIRATION_START around the last score; a failed
//                 side widens by half again, and past ASPIRATION_GIVE_UP the
//                 window opens fully.
//   RFP_*         reverse futility: up to RFP_MAX_DEPTH, a non-PV node whose
//                 evaluation stands RFP_MARGIN_PER_PLY per ply above beta
//                 takes the cutoff without searching.
//   NULL_*        null move from NULL_MIN_DEPTH, when the evaluation is at
//                 least beta and the side to move has a piece besides pawns
//                 (zugzwang is rare then). The reduction is NULL_BASE_R plus a
//                 ply per NULL_DEPTH_DIVISOR plies of depth plus a ply per
//                 NULL_EVAL_DIVISOR above beta (at most NULL_EVAL_MAX_R).
//   IIR_MIN_DEPTH internal iterative reduction: a PV or expected cut node this
//                 deep without a table move is searched a ply shallower (its
//                 move ordering is a guess).
//   LMP_*         late-move pruning: at depth d <= LMP_MAX_DEPTH a node stops
//                 trying quiet moves after (LMP_BASE + d * d) of them, half
//                 that when the evaluation is not improving.
//   FUTILITY_*    a quiet move at (reduced) depth d <= FUTILITY_MAX_DEPTH is
//                 not tried when the evaluation plus FUTILITY_BASE +
//                 FUTILITY_PER_PLY * d stays at or below alpha.
//   SEE_*         exchange pruning: a quiet move that loses more than
//                 SEE_QUIET_MARGIN * d * d by exchange, a capture that loses
//                 more than SEE_CAPTURE_MARGIN * d, is not tried at depth d
//                 (up to the given depths).
//   LMR_*         late-move reductions from LMR_MIN_DEPTH: r = LMR_BASE +
//                 ln(depth) * ln(move number) / LMR_DIVISOR (the reduction
//                 table), one ply less at PV nodes, for killers and the
//                 counter-move, for checks, and a ply less per
//                 LMR_HISTORY_DIVISOR of history (more for bad history).
//   DELTA_MARGIN  quiescence: a capture that cannot bring the score within
//                 this of alpha even if the victim came free is not tried.
//   HISTORY_BONUS_* each cutoff adds min(HISTORY_BONUS_CAP,
//                 HISTORY_BONUS_SCALE * d * d) to the history of the move that
//                 cut and takes as much from the quiet moves tried before it.
#include <array>
#include <span>
#include <string_view>

namespace orv {

struct SearchParam {
  const char* name;  // upper case with underscores: also the UCI option's name
  int value;         // the default build's value
  int min;
  int max;
  int step;
};

// P(name, value, min, max, step)
#define ORV_SEARCH_PARAMS(P)             \
  P(ASPIRATION_MIN_DEPTH, 4, 1, 20, 1)   \
  P(ASPIRATION_START, 25, 5, 200, 5)     \
  P(ASPIRATION_GIVE_UP, 1000, 100, 5000, 100) \
  P(RFP_MAX_DEPTH, 7, 0, 15, 1)          \
  P(RFP_MARGIN_PER_PLY, 80, 20, 300, 10) \
  P(NULL_MIN_DEPTH, 3, 1, 10, 1)         \
  P(NULL_BASE_R, 3, 1, 6, 1)             \
  P(NULL_DEPTH_DIVISOR, 4, 1, 12, 1)     \
  P(NULL_EVAL_DIVISOR, 200, 50, 800, 25) \
  P(NULL_EVAL_MAX_R, 3, 0, 6, 1)         \
  P(IIR_MIN_DEPTH, 4, 2, 12, 1)          \
  P(LMP_MAX_DEPTH, 8, 0, 16, 1)          \
  P(LMP_BASE, 3, 1, 20, 1)               \
  P(FUTILITY_MAX_DEPTH, 6, 0, 12, 1)     \
  P(FUTILITY_BASE, 100, 0, 400, 10)      \
  P(FUTILITY_PER_PLY, 90, 20, 300, 10)   \
  P(SEE_QUIET_MAX_DEPTH, 7, 0, 12, 1)    \
  P(SEE_QUIET_MARGIN, 25, 0, 200, 5)     \
  P(SEE_CAPTURE_MAX_DEPTH, 6, 0, 12, 1)  \
  P(SEE_CAPTURE_MARGIN, 100, 0, 400, 10) \
  P(LMR_BASE_X100, 75, 0, 200, 5)        \
  P(LMR_DIVISOR_X100, 225, 100, 500, 10) \
  P(LMR_MIN_DEPTH, 3, 2, 8, 1)           \
  P(LMR_HISTORY_DIVISOR, 6000, 500, 20000, 250) \
  P(DELTA_MARGIN, 200, 0, 1000, 25)      \
  P(HISTORY_BONUS_SCALE, 32, 4, 128, 4)  \
  P(HISTORY_BONUS_CAP, 1200, 100, 4000, 100)

enum class SearchParamId {
#define ORV_PARAM_ID(name, value_, min_, max_, step_) name,
  ORV_SEARCH_PARAMS(ORV_PARAM_ID)
#undef ORV_PARAM_ID
};

#define ORV_COUNT_PARAM(name, value_, min_, max_, step_) +1
inline constexpr int SEARCH_PARAM_COUNT = 0 ORV_SEARCH_PARAMS(ORV_COUNT_PARAM);
#undef ORV_COUNT_PARAM

inline constexpr std::array<SearchParam, SEARCH_PARAM_COUNT> SEARCH_PARAMS = {{
#define ORV_PARAM_ENTRY(name, value_, min_, max_, step_) {#name, value_, min_, max_, step_},
    ORV_SEARCH_PARAMS(ORV_PARAM_ENTRY)
#undef ORV_PARAM_ENTRY
}};

#ifdef ORV_TUNING
inline constexpr bool TUNING_BUILD = true;
// The values in force: the table's until setSearchParam changes one. Only
// the front end writes them, and only while no search runs.
extern std::array<int, SEARCH_PARAM_COUNT> searchParamValues;
#else
inline constexpr bool TUNING_BUILD = false;
#endif

// The values the search reads, by the table's names.
namespace param {
#ifdef ORV_TUNING
#define ORV_PARAM_VALUE(name, value_, min_, max_, step_) \
  inline const int& name = searchParamValues[static_cast<int>(SearchParamId::name)];
#else
#define ORV_PARAM_VALUE(name, value_, min_, max_, step_) \
  inline constexpr int name = SEARCH_PARAMS[static_cast<int>(SearchParamId::name)].value;
#endif
ORV_SEARCH_PARAMS(ORV_PARAM_VALUE)
#undef ORV_PARAM_VALUE
}  // namespace param

// Late-move reductions in plies by depth and move number (each capped at
// 63 by the reader): LMR_BASE + ln(depth) * ln(move number) / LMR_DIVISOR,
// in single precision, truncated.
using ReductionTable = std::array<std::array<int, 64>, 64>;
[[nodiscard]] ReductionTable reductionTableFor(float base, float divisor);
#ifdef ORV_TUNING
extern ReductionTable lateMoveReductions;  // rebuilt by setSearchParam
#else
extern const ReductionTable lateMoveReductions;
#endif

// The index of the entry named `name`, in any case; -1 when there is none.
[[nodiscard]] int searchParamIndex(std::string_view name);
// The value in force of entry `index` (its table value in the default build).
[[nodiscard]] int searchParamValue(int index);
// Tuning build: sets entry `index` to `value` and rebuilds the reduction
// table. Returns false and changes nothing when `value` lies outside the
// entry's range, and always in the default build (nothing there can change).
bool setSearchParam(int index, int value);

}  // namespace orv
