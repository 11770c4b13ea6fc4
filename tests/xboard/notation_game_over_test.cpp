// Move text and game-end claims on a real board, in process.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "board/chessboard.h"
#include "support/engine_process.h"
#include "xboard/game_over.h"
#include "xboard/notation.h"
#include "util/output.h"

namespace orv {
namespace {

// Captures everything printed while it lives.
class CapturedOutput {
 public:
  CapturedOutput() { setOutputStreams(&out_, &err_); }
  ~CapturedOutput() { setOutputStreams(nullptr, nullptr); }
  std::string take() {
    std::string s = out_.str();
    out_.str("");
    return s;
  }

 private:
  std::ostringstream out_, err_;
};

Chessboard& board() {
  static Chessboard cb(ORV_RUN_DIR);
  return cb;
}

void setUp(Chessboard& cb, const std::string& fen) {
  std::string error;
  ASSERT_TRUE(cb.setPosition(fen, &error)) << error;
}

// The coordinate text the GUI sends for a move: castling as the king's move.
std::string guiText(const Move& m) {
  if (!m.castle) return toWBMove(m);
  std::string s;
  s += static_cast<char>('a' + m.ocol - 2);
  s += std::to_string(m.orow - 1);
  s += static_cast<char>('a' + m.dcol - 2);
  s += std::to_string(m.drow - 1);
  return s;
}

TEST(Notation, TextOfSpecialMoves) {
  Chessboard& cb = board();
  const MoveTable& t = cb.movetable;
  EXPECT_EQ(toWBMove(*t.getCastle(true, true)), "O-O");
  EXPECT_EQ(toWBMove(*t.getCastle(true, false)), "O-O-O");
  EXPECT_EQ(toWBMove(*t.getCastle(false, true)), "O-O");
  EXPECT_EQ(toWBMove(*t.getCastle(false, false)), "O-O-O");
  EXPECT_EQ(toWBMove(*t.getPawnMove(8, 6, 9, 6, 'p', '.', 'q')), "e7e8q");
  EXPECT_EQ(toWBMove(*t.getPawnMove(3, 2, 2, 3, 'P', 'r', 'N')), "a2b1n");
  EXPECT_EQ(toWBMove(*t.getMove(2, 8, 4, 7, 'n', '.')), "g1f3");
}

// Every legal move of these positions survives the trip to text and back.
TEST(Notation, EveryLegalMoveParsesBackToItself) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
  };
  Chessboard& cb = board();
  CapturedOutput captured;
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    setUp(cb, fen);
    const std::vector<Move*> legal = cb.legalMoves();
    ASSERT_FALSE(legal.empty());
    for (Move* m : legal) {
      const std::string text = guiText(*m);
      ASSERT_TRUE(parse_move(cb, text)) << text;
      EXPECT_EQ(cb.movelist.back(), m) << text;
      EXPECT_EQ(findLegalMove(cb, nullptr), nullptr);
      cb.undoMove();
      EXPECT_EQ(findLegalMove(cb, m), m) << text;
    }
  }
}

// A move the quick square test would let through must not be played: here
// the stored move's path is blocked, or it leaves the king in check.
TEST(Notation, FindLegalMoveRejectsStaleMoves) {
  Chessboard& cb = board();
  setUp(cb, "4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1");  // king in check from e2
  const Move* rookUp = cb.movetable.getMove(2, 2, 9, 2, 'r', '.');  // a1a8
  ASSERT_NE(rookUp, nullptr);
  EXPECT_TRUE(cb.isLegalMove(rookUp));
  EXPECT_EQ(findLegalMove(cb, rookUp), nullptr);
  setUp(cb, "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1");  // a2 pawn blocks the rook
  EXPECT_EQ(findLegalMove(cb, rookUp), nullptr);
}

TEST(GameOver, ClaimsOnPositions) {
  struct Case {
    const char* name;
    const char* fen;
    std::string line;  // empty: the game goes on
  };
  const Case cases[] = {
      {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
      {"fool's mate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "0-1 {Black mates}"},
      {"white mates", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "1-0 {White mates}"},
      {"stalemate", "k7/8/1QK5/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}"},
      {"stalemate with nothing but a bishop left", "k7/2K5/1B6/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}"},
      {"bare kings", "7k/8/8/8/8/8/8/K7 w - - 0 1", "1/2-1/2 {Draw. Insufficient material}"},
      {"bishop against bare king", "7k/8/8/8/8/8/8/KB6 b - - 0 1", "1/2-1/2 {Draw. Insufficient material}"},
      {"knight against bare king", "7k/8/8/8/8/8/8/K5n1 w - - 0 1", "1/2-1/2 {Draw. Insufficient material}"},
      {"bishops on one colour", "5b1k/8/8/8/8/8/8/K1B5 w - - 0 1", "1/2-1/2 {Draw. Insufficient material}"},
      {"bishops on both colours", "2b4k/8/8/8/8/8/8/K1B5 w - - 0 1", ""},
      {"two knights can still mate", "7k/8/8/8/8/8/8/KNN5 w - - 0 1", ""},
      {"knight against knight", "6nk/8/8/8/8/8/8/KN6 w - - 0 1", ""},
      {"bishop against knight", "6nk/8/8/8/8/8/8/KB6 w - - 0 1", ""},
      {"bishop and knight", "7k/8/8/8/8/8/8/KBN5 w - - 0 1", ""},
      {"a pawn", "7k/8/8/8/8/8/P7/K7 w - - 0 1", ""},
  };
  Chessboard& cb = board();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setUp(cb, c.fen);
    CapturedOutput captured;
    EXPECT_EQ(gameOver(cb), !c.line.empty());
    EXPECT_EQ(captured.take(), c.line.empty() ? "" : c.line + "\n");
  }
}

// 102 quiet piece moves from the start position without any repeated
// position: the fifty-move rule, claimed by the engine binary in force mode.
// Depth-first, so a piece walked into a corner is walked back out.
bool extendQuietLine(Chessboard& cb, std::set<int64_t>& seen, std::vector<std::string>& texts, int plies) {
  if (static_cast<int>(texts.size()) == plies) return true;
  for (Move* m : cb.legalMoves()) {
    if (m->piece == 'p' || m->piece == 'P' || m->capture != '.' || m->castle) continue;
    cb.doMove(m);
    const int64_t key = cb.getHashKey();
    if (!seen.count(key) && cb.checkMate() == 0) {
      seen.insert(key);
      texts.push_back(toWBMove(*m));
      if (extendQuietLine(cb, seen, texts, plies)) return true;
      texts.pop_back();
      seen.erase(key);
    }
    cb.undoMove();
  }
  return false;
}

std::vector<std::string> quietLine(Chessboard& cb, int plies, std::set<int64_t>& seen) {
  cb.reset();
  seen = {cb.getHashKey()};
  std::vector<std::string> texts;
  if (!extendQuietLine(cb, seen, texts, plies)) return {};
  return texts;
}

TEST(GameOver, FiftyMoveRuleAndRepetitionThroughTheEngine) {
  Chessboard& cb = board();
  std::set<int64_t> seen;
  std::vector<std::string> line = quietLine(cb, 102, seen);
  ASSERT_EQ(line.size(), 102u);

  auto isQuietPieceMove = [](const Move* m) {
    return m->piece != 'p' && m->piece != 'P' && m->capture == '.' && !m->castle;
  };
  // Then a piece of each side goes out and back, twice, through positions
  // the line has not had: the position after move 102 comes round a third
  // time, and repetition wins over fifty moves.
  auto fresh = [&](Move* m) {
    cb.doMove(m);
    const bool isFresh = !seen.count(cb.getHashKey());
    cb.undoMove();
    return isFresh;
  };
  auto reverse = [](const std::string& t) { return t.substr(2, 2) + t.substr(0, 2); };
  std::vector<std::string> dance;
  for (Move* w : cb.legalMoves()) {
    if (!isQuietPieceMove(w) || !fresh(w)) continue;
    cb.doMove(w);
    for (Move* b : cb.legalMoves()) {
      if (!isQuietPieceMove(b) || !fresh(b)) continue;
      const std::string wText = toWBMove(*w), bText = toWBMove(*b);
      cb.doMove(b);
      CapturedOutput captured;
      bool backFresh = false;
      if (parse_move(cb, reverse(wText))) {
        backFresh = !seen.count(cb.getHashKey()) && parse_move(cb, reverse(bText));
        if (backFresh) cb.undoMove();
        cb.undoMove();
      }
      cb.undoMove();
      cb.undoMove();
      if (backFresh) {
        for (int round = 0; round < 2; ++round) dance.insert(dance.end(), {wText, bText, reverse(wText), reverse(bText)});
        break;
      }
      cb.doMove(w);
    }
    if (!dance.empty()) break;
    cb.undoMove();
  }
  ASSERT_EQ(dance.size(), 8u);

  test::EngineProcess engine("useBook=false\n");
  engine.send("new");
  engine.send("force");
  for (const auto& m : line) engine.send(m);
  for (const auto& m : dance) engine.send(m);
  engine.send("quit");
  const auto out = engine.readAll();
  std::vector<std::string> expected{"Orv v1.06 started succesfully"};
  expected.insert(expected.end(), line.begin(), line.end());
  expected.push_back("1/2-1/2 {Draw. 50-moves rule}");
  for (size_t i = 0; i < dance.size(); ++i) {
    expected.push_back(dance[i]);
    expected.push_back(i + 1 == dance.size() ? "1/2-1/2 {Draw by repetition}" : "1/2-1/2 {Draw. 50-moves rule}");
  }
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], expected[i]) << "line " << i;
  EXPECT_EQ(engine.waitExit(), 0);
}

}  // namespace
}  // namespace orv
