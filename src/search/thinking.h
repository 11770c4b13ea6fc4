#pragma once
// Thinking-output text: score conversion and the two search lines.
#include <cstdint>
#include <string>

#include "board/move.h"
#include "search/search_report.h"

namespace orv {

// Pawns to the integer the GUI shows: (int)(v * 100) inside (-100, 100),
// otherwise +-99999 (mates are +-the largest float).
[[nodiscard]] int32_t scoreToCentipawns(float v);
// The move's text form without blanks: "Ng1-f3", "e2-e4", "0-0".
[[nodiscard]] std::string moveText(const Move& m);
// "depth score time nodes " with time in centiseconds.
[[nodiscard]] std::string lineHead(int depth, float score, int64_t elapsedMs, int64_t nodes);
// Head + "Ng1-f3   (3/20)": a later root move took the lead.
// Head + the line's moves, each followed by a blank: the iteration line.
[[nodiscard]] std::string iterationLine(const IterationReport& r);
[[nodiscard]] std::string rootProgressLine(int depth, float whiteScore, int64_t elapsedMs, int64_t nodes,
                                           const Move& m, int position, int count);

// Hands one iteration's report on, the same for both searches: to
// `listener` when there is one, otherwise printed as the thinking line,
// which has room for one line (the single line, or line 1 of a ranking).
// That line's text is kept in `thinkingLine` either way.
void sendIteration(const IterationReport& r, SearchListener* listener, std::string& thinkingLine);

}  // namespace orv
