// The Hash option announces the table size in force: a hashsize= whose
// table takes more than the option's usual maximum of 4096 MB (the
// largest, 2^26 entries, takes 5,472 MB) is announced as both default and
// maximum, not as 4096. The engine is made with a small table and given the
// settings' size afterwards, so the test needs no such memory.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/chessboard.h"
#include "search/orv.h"
#include "search/search_helpers.h"
#include "search/settings.h"
#include "uci/uci_orv.h"
#include "util/output.h"

namespace orv {
namespace {

std::string hashLine(const std::string& handshake) {
  std::istringstream in(handshake);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("option name Hash ", 0) == 0) return l;
  return "";
}

TEST(UciHashOption, AnnouncesTheSizeInForce) {
  constexpr long long MB = 1024 * 1024;
  const long long largest = (Orv::tableBytes(MAX_HASHSIZE) + MB / 2) / MB;
  ASSERT_GT(largest, UCIOrv::MAX_HASH_MB);
  struct Case {
    int32_t hashsize;
    std::string expected;
  };
  const Case cases[] = {
      {MAX_HASHSIZE, "option name Hash type spin default " + std::to_string(largest) + " min 1 max " +
                         std::to_string(largest)},
      {300000, "option name Hash type spin default 29 min 1 max 4096"},
  };
  Chessboard& board = testing::boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hashsize);
    auto engine = testing::quietEngine(1000);
    engine->conf.hashsize = c.hashsize;  // as settings.ini gave it
    UCIOrv front(*engine, board);
    std::ostringstream out, err;
    setOutputStreams(&out, &err);
    front.handleLine("uci");
    setOutputStreams(nullptr, nullptr);
    EXPECT_EQ(hashLine(out.str()), c.expected);
  }
}

}  // namespace
}  // namespace orv
