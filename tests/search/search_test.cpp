// The search as a whole: quiescence cuts, root behaviours, tactics, and
// what a search must leave behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "search_helpers.h"
#include "util/output.h"

namespace orv {
namespace {

using testing::boardAt;
using testing::BoardSnapshot;
using testing::CapturedOutput;
using testing::search;
using testing::legalMove;
using testing::quietEngine;

constexpr float INF = Orv::INFINITE;


// --- quiescence ---

TEST(Quiescence, MaterialCutSkipsTheEvaluation) {
  auto e = quietEngine(1000);
  // White is a queen up with more than ENDGAME material on the board.
  Chessboard& b = boardAt("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  e->set(b, 4);
  e->topcaller = true;
  e->currmove = nullptr;
  e->ps.wpawnsum = -1;  // untouched unless the evaluation runs
  EXPECT_EQ(e->quiscentSearch(-1.0f, 1.0f, 4), 1.0f);
  EXPECT_EQ(e->ps.wpawnsum, -1);
  EXPECT_EQ(e->qnodes, 1);
  // Not when beta + 3 is out of reach of the material balance.
  const float full = e->quiscentSearch(-1.0f, 20.0f, 4);
  EXPECT_GT(full, 8.0f);
  EXPECT_LT(full, 20.0f);
  EXPECT_EQ(e->ps.wpawnsum, 8);
}

TEST(Quiescence, StandPatAndQuietPositions) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  e->set(b, 4);
  e->topcaller = true;
  e->currmove = nullptr;
  EXPECT_FLOAT_EQ(e->quiscentSearch(-1.0f, 1.0f, 4), 0.1f);   // no captures: the evaluation
  EXPECT_FLOAT_EQ(e->quiscentSearch(0.5f, 1.0f, 4), 0.5f);    // or alpha when larger
  EXPECT_FLOAT_EQ(e->quiscentSearch(-1.0f, 0.05f, 4), 0.05f); // stand pat at beta
}

TEST(Quiescence, PromotionJustMadeDisablesBothCuts) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1");
  e->set(b, 4);
  e->topcaller = true;
  Move* promotion = nullptr;
  for (const Move& m : b.movetable.allMoves())
    if (m.promote && m.piece == 'P') { promotion = const_cast<Move*>(&m); break; }
  ASSERT_NE(promotion, nullptr);
  e->currmove = nullptr;
  EXPECT_EQ(e->quiscentSearch(-1.0f, 1.0f, 4), 1.0f);
  e->currmove = promotion;
  EXPECT_GT(e->quiscentSearch(-1.0f, 1.0f, 4), 20.0f);  // the full evaluation, above beta
}

TEST(Quiescence, RepetitionScoresContempt) {
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (int round = 0; round < 2; ++round)
    for (const char* mv : {"g1f3", "g8f6", "f3g1", "f6g8"}) b.doMove(legalMove(b, mv));
  e->set(b, 4);
  e->currmove = b.movelist.back();
  e->topcaller = true;
  EXPECT_EQ(e->quiscentSearch(-1.0f, 1.0f, 4), -0.75f);
  e->topcaller = false;
  EXPECT_EQ(e->quiscentSearch(-1.0f, 1.0f, 4), 0.75f);
  for (int i = 0; i < 8; ++i) b.undoMove();
}

// --- root behaviours ---

TEST(RootSearch, SingleLegalMoveIsAnsweredAtOnce) {
  auto e = quietEngine(1000);
  e->setPost(true);
  Chessboard& b = boardAt("4k3/8/8/8/8/8/4q3/4K3 w - - 0 1");
  CapturedOutput out;
  search(*e, b, 20);
  ASSERT_NE(e->bestSoFar, nullptr);
  EXPECT_EQ(coordinateText(*e->bestSoFar), "e1e2");
  EXPECT_EQ(e->nodes, 0);
  EXPECT_EQ(e->table.chained().size(), 0);
  EXPECT_TRUE(out.lines().empty());
}

TEST(RootSearch, ForcedMatesEndTheSearch) {
  struct Case {
    const char* fen;
    const char* move;
  };
  const Case cases[] = {
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", "d5f6"},  // mate in 2
      {"r5k1/5Npp/8/8/2Q5/8/5PPP/6K1 w - - 0 1", "f7h6"},                            // mate in 3
      {"6k1/5ppp/8/8/8/8/r4PPP/6K1 b - - 0 1", "a2a1"},       // Black mates on the back rank
  };
  for (const auto& c : cases) {
    auto e = quietEngine();
    Chessboard& b = boardAt(c.fen);
    int deepest = 0;
    e->afterIteration = [&](int depth) { deepest = depth; };
    search(*e, b, 20);
    ASSERT_NE(e->bestSoFar, nullptr) << c.fen;
    const std::string found = coordinateText(*e->bestSoFar);
    EXPECT_EQ(found, c.move) << c.fen;
    EXPECT_EQ(e->poseval, b.wturn ? INF : -INF) << c.fen;
    EXPECT_LT(deepest, 8) << c.fen;
  }
}

TEST(RootSearch, HangingQueenIsTaken) {
  auto e = quietEngine();
  Chessboard& b = boardAt("rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3");
  search(*e, b, 4);
  EXPECT_EQ(coordinateText(*e->bestSoFar), "c1g5");
  EXPECT_GT(e->poseval, 5.0f);
}

TEST(RootSearch, RootTimeCheckStopsDepthThreeAfterItsFirstMove) {
  auto e = quietEngine();
  Chessboard& b = boardAt("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  std::vector<int> depths;
  std::vector<Move*> moves;
  e->afterIteration = [&](int depth) {
    depths.push_back(depth);
    moves.push_back(e->bestSoFar);
  };
  e->set(b, 20);
  e->setTime(-600, 5000, 0, 0, 0);  // a flagged clock: the budget is already spent
  e->run();
  EXPECT_LT(e->maximumTime, 0);
  ASSERT_EQ(depths, (std::vector<int>{2, 3}));
  EXPECT_TRUE(e->stop.load());
  EXPECT_EQ(moves[1], moves[0]);  // depth 3 ended after the table move from depth 2
  EXPECT_EQ(e->bestSoFar, moves[0]);
}

TEST(RootSearch, StopRequestEndsAfterTheRunningIteration) {
  auto e = quietEngine();
  Chessboard& b = boardAt("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  std::vector<int> depths;
  e->afterIteration = [&](int depth) {
    depths.push_back(depth);
    if (depth == 3) e->stop.store(true);
  };
  search(*e, b, 20);
  EXPECT_EQ(depths, (std::vector<int>{2, 3}));
  // set() clears a stop left from the previous search; run() keeps a new one.
  e->afterIteration = nullptr;
  e->set(b, 3);
  EXPECT_FALSE(e->stop.load());
  e->stop.store(true);
  e->run();
  EXPECT_TRUE(e->done.load());
}

TEST(RootSearch, RepeatedGamePositionIsStillSearched) {
  // The game has come back to the position (the board counts repetitions
  // only after eight plies): the root ignores the repetition and finds the
  // hanging queen.
  auto e = quietEngine();
  Chessboard& b = boardAt("rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3");
  for (int round = 0; round < 2; ++round)
    for (const char* mv : {"b1c3", "b8c6", "c3b1", "c6b8"}) ASSERT_TRUE(b.doMove(legalMove(b, mv)));
  ASSERT_TRUE(b.isTwoFoldRepetition());
  e->currmove = b.movelist.back();  // a quiet knight move, as the game's last move
  search(*e, b, 4);
  EXPECT_EQ(coordinateText(*e->bestSoFar), "c1g5");
  EXPECT_GT(e->poseval, 5.0f);
  EXPECT_GT(e->nodes, 1000);
  for (int i = 0; i < 8; ++i) b.undoMove();
}

TEST(RootSearch, ContemptScheduleActsInTheSearch) {
  // A rook down, White can only go back to a position of the game; the
  // repetition scores -contempt, so the root score is the contempt that the
  // clocks gave this search. 11 pawns of material: below 14, the contempt is
  // halved while the opponent has more than 20 s.
  struct Case {
    int orvsTime, oppTime, moves, inc;
    float expected;
  };
  const Case sequence[] = {
      {60000, 5000, 0, 0, 3.0f},     // opponent short of time: four times
      {60000, 15000, 0, 0, 1.5f},    // twice
      {5000, 30000, 0, 0, 0.375f},   // the opponent's clock counts, not ours; halved
      {60000, 5000, 0, 0, 3.0f},
      {60000, 5000, 0, 2000, 3.0f},  // an increment keeps the last search's value
      {60000, 5000, 40, 0, 3.0f},    // so does a move count
      {60000, 25000, 40, 0, 0.375f}, // but the halving applies to every control
  };
  auto e = quietEngine();
  Chessboard& b = boardAt("r3k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
  for (int round = 0; round < 2; ++round)
    for (const char* mv : {"g1f3", "g8f6", "f3g1", "f6g8"}) ASSERT_TRUE(b.doMove(legalMove(b, mv)));
  for (const Case& c : sequence) {
    SCOPED_TRACE("opponent " + std::to_string(c.oppTime) + " inc " + std::to_string(c.inc) + " moves " +
                 std::to_string(c.moves));
    e->set(b, 4);
    e->setTime(c.orvsTime, c.oppTime, c.moves, 60000, c.inc);
    e->run();
    EXPECT_EQ(e->contempt, c.expected);
    EXPECT_EQ(e->poseval, -c.expected);
    EXPECT_EQ(coordinateText(*e->bestSoFar), "g1f3");
  }
  for (int i = 0; i < 8; ++i) b.undoMove();
}

TEST(RootSearch, BestlineFollowsTheTableAndRestoresTheBoard) {
  auto e = quietEngine();
  Chessboard& b = boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
  const BoardSnapshot before(b);
  search(*e, b, 5);
  const auto line = e->bestline();
  ASSERT_EQ(line.size(), 5u);
  ASSERT_NE(line[0], nullptr);
  EXPECT_EQ(line[0], e->bestSoFar);
  before.expectSame(b);
  // The line is a playable sequence, with no move after the first gap.
  int played = 0;
  bool gap = false;
  for (Move* m : line) {
    if (m == nullptr) { gap = true; continue; }
    ASSERT_FALSE(gap);
    bool legal = false;
    for (Move* l : b.legalMoves()) legal = legal || l == m;
    ASSERT_TRUE(legal) << m->toString();
    b.doMove(m);
    ++played;
  }
  for (int i = 0; i < played; ++i) b.undoMove();
  // No line after a book move.
  e->bookmove = true;
  EXPECT_TRUE(e->bestline().empty());
}

TEST(RootSearch, ThinkingLinesAreFromWhitesSide) {
  auto e = quietEngine();
  e->setPost(true);
  // Black to move and a rook up.
  Chessboard& b = boardAt("r3k3/ppp2ppp/8/8/8/8/PPP2PPP/4K3 b - - 0 1");
  CapturedOutput out;
  search(*e, b, 5);
  const auto lines = out.lines();
  ASSERT_EQ(lines.size() >= 4, true);
  int depth = 2;
  for (const auto& l : lines) {
    std::istringstream in(l);
    int d, score, time, nodes;
    ASSERT_TRUE(in >> d >> score >> time >> nodes) << l;
    EXPECT_LT(score, -300) << l;
    if (l.find("   (") == std::string::npos) {
      EXPECT_EQ(d, depth++) << l;
      EXPECT_EQ(l.back(), ' ') << l;
    } else {
      EXPECT_GT(d, 2) << l;
    }
  }
  EXPECT_EQ(depth, 6);
  EXPECT_EQ(e->thinkingLine, lines.back());
}

// --- what a search leaves behind ---

TEST(SearchState, BoardIsRestored) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const char* fen : fens) {
    auto e = quietEngine();
    Chessboard& b = boardAt(fen);
    const BoardSnapshot before(b);
    search(*e, b, 5);
    SCOPED_TRACE(fen);
    before.expectSame(b);
    EXPECT_EQ(e->castle, 0.0f);
  }
}

TEST(SearchState, SameSearchTwiceFromFreshEnginesAgrees) {
  Chessboard& b = boardAt("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  auto first = quietEngine();
  search(*first, b, 5);
  auto second = quietEngine();
  search(*second, b, 5);
  EXPECT_EQ(first->nodes, second->nodes);
  EXPECT_EQ(first->qnodes, second->qnodes);
  EXPECT_EQ(first->bestSoFar, second->bestSoFar);
  EXPECT_EQ(first->poseval, second->poseval);
}

TEST(SearchState, KillersSurviveHistoryAndTableAreCleared) {
  auto e = quietEngine();
  Chessboard& b = boardAt("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  search(*e, b, 4);
  const auto killers = e->killermoves.killers;
  bool any = false;
  for (const auto& row : killers) any = any || row[0] != nullptr;
  EXPECT_TRUE(any);
  // A search that has to search starts from the old killers, and with a
  // cleared history and an empty table.
  Chessboard& c = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Move* e2e4 = legalMove(c, "e2e4");
  e->history.add(e2e4, 21.0f, 15);  // a ply index a depth-2 search never reaches
  bool killersKept = false;
  e->afterIteration = [&](int) {
    for (int p = 3; p < KillerMoves::PLIES; ++p)  // rows the depth-2 search cannot touch
      if (e->killermoves.killers[p] != killers[p]) return;
    killersKept = true;
  };
  search(*e, c, 2);
  EXPECT_TRUE(killersKept);
  EXPECT_EQ(e->history.get(e2e4, 15), 0.01f);
  EXPECT_NE(e->table.chained().get(c.getHashKey()), nullptr);
}

// --- mended faults ---

TEST(SearchFaults, NoNodePastTheLastPerPlyRow) {
  // Called directly with a ply index of 45: the node must neither generate
  // nor sort into a row, and answers with the quiescence stand-pat.
  auto e = quietEngine(1000);
  Chessboard& b = boardAt("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  e->set(b, 50);
  e->comdepth = 50;
  e->topcaller = true;
  e->currmove = nullptr;
  const BoardSnapshot before(b);
  const float v = e->abe(3, -INF, INF, 5, 0.0f, false, false, false);
  const float pat = e->evaluation();
  EXPECT_EQ(v, pat);
  EXPECT_EQ(e->quiscentSearch(-INF, INF, 11), pat);  // ply 39, the last row: no captures
  before.expectSame(b);
}

TEST(SearchFaults, ExtensionsAndCaptureChainsRunPastTheIterationDepth) {
  // Queens and a rook against a bare king and pawns: checks and captures
  // extend the lines far past the iteration depth. (A pawn ending searched
  // to depth 31 reaches the last row itself; too slow for a unit test.)
  auto e = quietEngine();
  Chessboard& b = boardAt("3k4/8/8/8/8/8/2pppppp/Q1Q1K2R w K - 0 1");
  const BoardSnapshot before(b);
  search(*e, b, 7);
  EXPECT_GE(e->deepestPly, 18);
  EXPECT_LT(e->deepestPly, Orv::MAX_PLY + 3);
  before.expectSame(b);
}

TEST(SearchFaults, FailureInsideTheSearchLeavesALegalMove) {
  auto e = quietEngine();
  Chessboard& b = boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
  const BoardSnapshot before(b);
  e->afterIteration = [&](int depth) {
    if (depth == 2) {
      // Leave a trial move on the board as a search torn mid-line would.
      b.doMove(b.legalMoves()[3]);
      throw std::runtime_error("injected");
    }
  };
  CapturedOutput out;
  e->set(b, 20);
  e->run();
  EXPECT_TRUE(e->done.load());
  ASSERT_NE(e->bestSoFar, nullptr);
  bool legal = false;
  for (Move* m : b.legalMoves()) legal = legal || m == e->bestSoFar;
  EXPECT_TRUE(legal);
  before.expectSame(b);
  EXPECT_NE(out.err.str().find("injected"), std::string::npos);
}

TEST(SearchFaults, RootMaterialTestIgnoresThePreviousSearchsLastMove) {
  // Knight against knight is insufficient material, so the draw test fires
  // whenever the move that led to the node was a capture. At the root no
  // move led there: the last trial move of the previous search must not count.
  const char* mateInOne = "7k/5K1n/8/4N3/8/8/8/8 w - - 0 1";
  auto e = quietEngine();
  Chessboard& b = boardAt("rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3");
  search(*e, b, 2);
  ASSERT_NE(e->currmove, nullptr);
  ASSERT_NE(e->currmove->capture, '.') << "the earlier search must end on a capture";
  boardAt(mateInOne);
  ASSERT_TRUE(b.isDrawByInsufMat());
  search(*e, b, 20);
  ASSERT_NE(e->bestSoFar, nullptr);
  EXPECT_EQ(coordinateText(*e->bestSoFar), "e5g6");
  EXPECT_EQ(e->poseval, INF);
}

TEST(SearchFaults, BestlineShowsNoMoveTheBoardRejects) {
  // Two positions sharing a key would hand bestline a move of the other
  // position. Plant such a record after the first move of the line: the line
  // ends there instead of showing it.
  auto e = quietEngine();
  Chessboard& b = boardAt("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
  const BoardSnapshot before(b);
  search(*e, b, 4);
  Move* first = e->bestline()[0];
  ASSERT_NE(first, nullptr);
  Move* blacksMove = legalMove(b, "a7a6");  // no move of the position after Black has moved
  ASSERT_NE(blacksMove, nullptr);
  ASSERT_TRUE(b.doMove(first));
  HashValue* record = e->table.chained().get(b.getHashKey());
  ASSERT_NE(record, nullptr);
  record->move = blacksMove;
  b.undoMove();
  const auto line = e->bestline();
  EXPECT_EQ(line[0], first);
  for (std::size_t j = 1; j < line.size(); ++j) EXPECT_EQ(line[j], nullptr) << j;
  before.expectSame(b);
}

TEST(Bench, SignatureMatchesTheCheckedInNumber) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/search/bench_signature.txt");
  ASSERT_TRUE(in) << "bench_signature.txt missing";
  std::string word;
  int depth = 0;
  long long expected = -1;
  while (in >> word) {
    if (word == "test-depth") in >> depth;
    if (word == "test-nodes") in >> expected;
  }
  ASSERT_GT(depth, 0);
  Chessboard board(".");
  Orv engine(testing::quietSettings());
  engine.setPost(false);
  const BenchTotals totals = runBench(engine, board, depth);
  EXPECT_EQ(totals.nodes, expected) << "bench signature changed; update tests/search/bench_signature.txt "
                                       "only for an intended change of search or evaluation";
}

}  // namespace
}  // namespace orv
