// The strong search's margins as one table: its entries are well formed and
// sound to tune, the search reads exactly the table's values, the reduction
// table follows the LMR entries, and only a tuning build offers them as UCI
// options (there a change reaches the search).
#include "search/search_params.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv {
namespace {

bool isOptionName(const std::string& s) {
  static const std::regex upperWords("[A-Z][A-Z0-9]*(_[A-Z0-9]+)*");
  return std::regex_match(s, upperWords);
}

// Each name once, spelt as a one-word option name, its value inside its
// range and a step a tuner can take within it; and no range lets a tuner
// set a value that breaks the search.
TEST(SearchParams, NamesAreUniqueAndValuesLieWithinTheirRanges) {
  std::set<std::string> names;
  for (const SearchParam& p : SEARCH_PARAMS) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(isOptionName(p.name));
    EXPECT_TRUE(names.insert(p.name).second) << "named twice";
    EXPECT_LE(p.min, p.value);
    EXPECT_LE(p.value, p.max);
    EXPECT_GT(p.step, 0);
    EXPECT_LE(p.step, p.max - p.min);
  }
  // The lowest value each of these may take: the search divides by the
  // divisors, an aspiration window of 1 never widens (it grows by half
  // itself), and below depth 2 a reduced move would have no depth range left.
  struct Floor {
    const char* name;
    int lowest;
  };
  for (const Floor& f : {Floor{"NULL_DEPTH_DIVISOR", 1}, Floor{"NULL_EVAL_DIVISOR", 1},
                         Floor{"LMR_DIVISOR_X100", 1}, Floor{"LMR_HISTORY_DIVISOR", 1},
                         Floor{"ASPIRATION_START", 2}, Floor{"LMR_MIN_DEPTH", 2}}) {
    const int i = searchParamIndex(f.name);
    ASSERT_GE(i, 0) << f.name;
    EXPECT_GE(SEARCH_PARAMS[i].min, f.lowest) << f.name;
  }
}

// What the search reads under each name is that name's table value (in a
// tuning build: until an option changes it), and a name is found in any case.
TEST(SearchParams, TheSearchReadsTheTableValues) {
  struct Read {
    const char* name;
    int value;
  };
#define ORV_READ(name, value_, min_, max_, step_) Read{#name, param::name},
  const std::vector<Read> reads = {ORV_SEARCH_PARAMS(ORV_READ)};
#undef ORV_READ
  ASSERT_EQ(reads.size(), SEARCH_PARAMS.size());
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    const int i = searchParamIndex(r.name);
    ASSERT_GE(i, 0);
    EXPECT_STREQ(SEARCH_PARAMS[i].name, r.name);
    EXPECT_EQ(r.value, SEARCH_PARAMS[i].value);
    EXPECT_EQ(searchParamValue(i), SEARCH_PARAMS[i].value);
  }
  EXPECT_EQ(searchParamIndex("rfp_margin_per_ply"), searchParamIndex("RFP_MARGIN_PER_PLY"));
  EXPECT_EQ(searchParamIndex("RFP_MARGIN"), -1);
  EXPECT_EQ(searchParamIndex(""), -1);
}

// The reduction table the search reads is the LMR formula with 0.75 and
// 2.25 exactly, in single precision; worked values from it.
TEST(SearchParams, TheReductionTableFollowsTheLmrEntries) {
  EXPECT_EQ(lateMoveReductions, reductionTableFor(0.75f, 2.25f));
  struct Case {
    int depth, move, plies;
  };
  // 0.75 + ln d * ln m / 2.25, truncated: ln 3 * ln 3 = 1.207 gives 1.29;
  // ln 10 * ln 10 = 5.302 gives 3.11; ln 8 * ln 4 = 2.883 gives 2.03;
  // ln 63 * ln 63 = 17.17 gives 8.38; ln 2 * ln 20 = 2.076 gives 1.67.
  for (const Case& c : {Case{1, 1, 0}, Case{1, 63, 0}, Case{3, 3, 1}, Case{10, 10, 3}, Case{8, 4, 2},
                        Case{63, 63, 8}, Case{2, 20, 1}})
    EXPECT_EQ(lateMoveReductions[c.depth][c.move], c.plies) << c.depth << " " << c.move;
}

// Setting a value: a tuning build takes one inside the range, refuses one
// outside, and rebuilds the reduction table; the default build changes
// nothing.
TEST(SearchParams, OnlyATuningBuildChangesAValue) {
  const int divisor = searchParamIndex("LMR_DIVISOR_X100");
  ASSERT_GE(divisor, 0);
  const SearchParam& p = SEARCH_PARAMS[divisor];
  EXPECT_FALSE(setSearchParam(divisor, p.min - 1));
  EXPECT_FALSE(setSearchParam(divisor, p.max + 1));
  EXPECT_EQ(searchParamValue(divisor), p.value);
  EXPECT_EQ(setSearchParam(divisor, 100), TUNING_BUILD);
  if (TUNING_BUILD) {
    EXPECT_EQ(searchParamValue(divisor), 100);
    EXPECT_EQ(lateMoveReductions, reductionTableFor(0.75f, 1.0f));
    EXPECT_TRUE(setSearchParam(divisor, p.value));
  }
  EXPECT_EQ(searchParamValue(divisor), p.value);
  EXPECT_EQ(lateMoveReductions, reductionTableFor(0.75f, 2.25f));
}

// --- through the engine, as a tuner's GUI talks to it ---

using test::EngineProcess;

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

std::vector<std::string> handshake(EngineProcess& e) {
  std::vector<std::string> seen;
  e.send("uci");
  EXPECT_TRUE(e.readUntil([](const std::string& l) { return l == "uciok"; }, &seen));
  return seen;
}

// The nodes of the last iteration of a strong search from the start
// position, after `setoption` lines; complaints (info strings) are kept.
std::string strongNodes(const std::vector<std::string>& options, std::vector<std::string>& complaints) {
  EngineProcess e("useBook=false\n");
  handshake(e);
  e.send("setoption name Search value strong");
  for (const std::string& o : options) e.send(o);
  e.send("position startpos moves e2e4 e7e5 g1f3 b8c6");
  e.send("go depth 9");
  std::vector<std::string> seen;
  EXPECT_TRUE(e.readUntil([](const std::string& l) { return startsWith(l, "bestmove"); }, &seen));
  e.send("quit");
  EXPECT_EQ(e.waitExit(), 0);
  static const std::regex nodes(R"( nodes (\d+) )");
  std::string last;
  for (const std::string& l : seen) {
    std::smatch m;
    if (startsWith(l, "info depth") && std::regex_search(l, m, nodes)) last = m[1].str();
    if (startsWith(l, "info string")) complaints.push_back(l);
  }
  return last;
}

// A tuning build announces every entry as a spin after the other options;
// a value in range changes the search (here the reductions), one outside is
// refused with a reason. The default build offers none of them.
TEST(SearchParams, ATuningBuildOffersTheTableAsUciOptions) {
  {
    EngineProcess e("useBook=false\n");
    const std::vector<std::string> seen = handshake(e);
    std::size_t firstParam = seen.size(), lastOther = 0;
    int announced = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (!startsWith(seen[i], "option name ")) continue;
      const std::string name = seen[i].substr(12, seen[i].find(" type ") - 12);
      const int p = searchParamIndex(name);
      if (p < 0) {
        lastOther = i;
        continue;
      }
      const SearchParam& entry = SEARCH_PARAMS[p];
      EXPECT_EQ(seen[i], std::string("option name ") + entry.name + " type spin default " + std::to_string(entry.value) +
                             " min " + std::to_string(entry.min) + " max " + std::to_string(entry.max));
      firstParam = std::min(firstParam, i);
      ++announced;
    }
    EXPECT_EQ(announced, TUNING_BUILD ? SEARCH_PARAM_COUNT : 0);
    if (TUNING_BUILD) {
      EXPECT_LT(lastOther, firstParam);
    }
    e.send("quit");
    EXPECT_EQ(e.waitExit(), 0);
  }
  std::vector<std::string> complaints;
  const std::string plain = strongNodes({}, complaints);
  ASSERT_FALSE(plain.empty());
  EXPECT_TRUE(complaints.empty());
  const std::string reduced = strongNodes({"setoption name lmr_divisor_x100 value 100"}, complaints);
  const std::string refused = strongNodes({"setoption name LMR_DIVISOR_X100 value 99",
                                           "setoption name LMR_DIVISOR_X100 value 501",
                                           "setoption name LMR_DIVISOR_X100 value lots",
                                           // 2^32 + 100: 100 once cut to 32 bits
                                           "setoption name LMR_DIVISOR_X100 value 4294967396"},
                                          complaints);
  if (TUNING_BUILD) {
    EXPECT_NE(reduced, plain);
    EXPECT_EQ(refused, plain);
    ASSERT_EQ(complaints.size(), 4u);
    EXPECT_EQ(complaints[0],
              "info string option LMR_DIVISOR_X100 needs a whole number from 100 to 500, not \"99\"; it stays 225");
  } else {
    EXPECT_EQ(reduced, plain);
    EXPECT_EQ(refused, plain);
    ASSERT_EQ(complaints.size(), 5u);
    EXPECT_EQ(complaints[0], "info string no option named lmr_divisor_x100");
  }
}

}  // namespace
}  // namespace orv
