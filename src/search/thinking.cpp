#include "search/thinking.h"

#include "util/output.h"

namespace orv {

int32_t scoreToCentipawns(float v) {
  if (v > -100.0f && v < 100.0f) return static_cast<int32_t>(v * 100.0f);
  if (v >= 100.0f) return 99999;
  return -99999;
}

std::string moveText(const Move& m) {
  std::string s = m.toString();
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string lineHead(int depth, float score, int64_t elapsedMs, int64_t nodes) {
  return std::to_string(depth) + " " + std::to_string(scoreToCentipawns(score)) + " " +
         std::to_string(elapsedMs / 10) + " " + std::to_string(nodes) + " ";
}

std::string iterationLine(const IterationReport& r) {
  std::string line = lineHead(r.depth, r.whiteScore, r.elapsedMs, r.nodes);
  for (Move* m : r.pv)
    if (m != nullptr) line += moveText(*m) + " ";
  return line;
}

std::string rootProgressLine(int depth, float whiteScore, int64_t elapsedMs, int64_t nodes, const Move& m,
                             int position, int count) {
  return lineHead(depth, whiteScore, elapsedMs, nodes) + moveText(m) + "   (" + std::to_string(position) +
         "/" + std::to_string(count) + ")";
}

void sendIteration(const IterationReport& r, SearchListener* listener, std::string& thinkingLine) {
  if (r.line <= 1) thinkingLine = iterationLine(r);
  if (listener) listener->iteration(r);
  else if (r.line <= 1) printLine(thinkingLine);
}

}  // namespace orv
