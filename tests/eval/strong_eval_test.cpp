// The strong evaluation: the trace gives back the score exactly, a position
// and its colour-flipped mirror score alike, the incremental sums agree with
// a recount after every make and take-back, the terms fire where the chess
// says they should and drawish endings are scaled down.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/fen_text.h"
#include "eval/strong_eval.h"
#include "eval/strong_weights.h"

namespace orv {
namespace {

Chessboard& sharedBoard() {
  static Chessboard board(ORV_RUN_DIR);
  return board;
}

Chessboard& boardAt(const std::string& fen) {
  Chessboard& b = sharedBoard();
  std::string error;
  EXPECT_TRUE(b.setPosition(fen, &error)) << fen << ": " << error;
  return b;
}

// Ranks reversed, colours swapped, the other side to move, castling rights swapped.
std::string mirrorFen(const std::string& fen) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < fen.size()) {
    std::size_t end = fen.find(' ', start);
    if (end == std::string::npos) end = fen.size();
    if (end > start) fields.push_back(fen.substr(start, end - start));
    start = end + 1;
  }
  auto swapCase = [](char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
  };
  std::vector<std::string> ranks(1);
  for (char c : fields[0]) {
    if (c == '/') ranks.emplace_back();
    else ranks.back() += swapCase(c);
  }
  std::string placement;
  for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) placement += (placement.empty() ? "" : "/") + *it;
  std::string castling;
  for (char c : std::string("KQkq"))
    if (fields.size() > 2 && fields[2].find(swapCase(c)) != std::string::npos) castling += c;
  if (castling.empty()) castling = "-";
  std::string ep = "-";
  if (fields.size() > 3 && fields[3] != "-") ep = std::string(1, fields[3][0]) + (fields[3][1] == '3' ? '6' : '3');
  return placement + " " + (fields[1] == "w" ? "b" : "w") + " " + castling + " " + ep + " 0 1";
}

std::vector<std::string> perftSuite() {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/eval/data/perftsuite.epd");
  std::vector<std::string> fens;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) fens.push_back(line.substr(0, line.find(';')));
  EXPECT_GT(fens.size(), 100u);
  return fens;
}

// Positions with each group of terms at work, and the drawish endings.
const std::vector<std::string> FEATURE_POSITIONS = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r4rk1/1b3ppp/pq2p3/1p1nP3/3N4/P2B4/1P3PPP/R2Q1RK1 w - - 0 18",
    "6k1/5ppp/8/1P6/8/8/5PPP/6K1 w - - 0 1",
    "4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1",
    "2r3k1/1P4pp/8/8/8/8/6PP/2R3K1 b - - 0 1",
    "r5k1/6pp/8/3N4/4P3/8/1R4PP/6K1 w - - 0 1",
    "6k1/1R6/8/8/8/8/q5PP/6K1 w - - 0 1",
    "8/5k2/8/3b4/4P3/2B1P3/4K3/8 w - - 0 1",
    "1k6/8/8/8/8/8/P7/B3K3 w - - 0 1",
    "8/8/4k3/3r4/8/2B5/3R4/4K3 b - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
};

TEST(StrongEval, TraceGivesTheScoreBack) {
  std::vector<std::string> fens = FEATURE_POSITIONS;
  for (const std::string& fen : perftSuite()) fens.push_back(fen);
  StrongEvaluator e(StrongWeights::defaults());
  for (const std::string& fen : fens) {
    Chessboard& b = boardAt(fen);
    StrongTrace t;
    const int traced = e.evaluateFresh(b, &t);
    EXPECT_EQ(traceScore(t, StrongWeights::defaults()), traced) << fen;
    EXPECT_EQ(e.evaluateFresh(b, nullptr), traced) << fen;
    e.startSearch(b);
    EXPECT_EQ(e.evaluateCentipawns(b), traced) << fen;
  }
}

// The trace depends on the position alone: under changed weights the same
// trace still gives the score exactly (what makes its counts the gradient).
TEST(StrongEval, TraceHoldsUnderOtherWeights) {
  StrongWeights w = StrongWeights::defaults();
  StrongEvaluator e(w);
  for (const std::string& fen : FEATURE_POSITIONS) {
    Chessboard& b = boardAt(fen);
    StrongTrace t;
    (void)e.evaluateFresh(b, &t);
    for (int i = 0; i < STRONG_TERM_COUNT; i += 7) {
      w.w[static_cast<std::size_t>(i)].mg += 37;
      w.w[static_cast<std::size_t>(i)].eg -= 11;
    }
    StrongTrace again;
    const int v = e.evaluateFresh(b, &again);
    EXPECT_EQ(again.coef, t.coef) << fen;
    EXPECT_EQ(traceScore(t, w), v) << fen;
    w = StrongWeights::defaults();
  }
}

TEST(StrongEval, MirrorScoresAlike) {
  std::vector<std::string> fens = FEATURE_POSITIONS;
  // The suite's positions and some a few random moves on from each.
  std::mt19937 gen(5);
  for (const std::string& fen : perftSuite()) {
    fens.push_back(fen);
    for (int walk = 0; walk < 4; ++walk) {
      Chessboard& b = boardAt(fen);
      const int plies = 1 + static_cast<int>(gen() % 8);
      for (int p = 0; p < plies; ++p) {
        const std::vector<Move*> moves = b.legalMoves();
        if (moves.empty()) break;
        ASSERT_TRUE(b.doMove(moves[gen() % moves.size()]));
      }
      fens.push_back(fenText(b));
    }
  }
  StrongEvaluator e(StrongWeights::defaults());
  for (const std::string& fen : fens) {
    const int v = e.evaluateFresh(boardAt(fen), nullptr);
    const std::string mirrored = mirrorFen(fen);
    StrongTrace t;
    // The side to move is the other colour there: the same score from its view.
    EXPECT_EQ(e.evaluateFresh(boardAt(mirrored), &t), v) << fen << " / " << mirrored;
  }
}

// Every move of a two-ply walk from each position, made and taken back
// through the hooks: the incremental sums, the pawn cache and the score
// match an evaluator that starts from nothing.
void walk(Chessboard& b, StrongEvaluator& e, StrongEvaluator& fresh, int depth, const std::string& fen) {
  for (Move* m : b.legalMoves()) {
    ASSERT_TRUE(b.doMove(m));
    e.afterMake(b, *m);
    ASSERT_TRUE(e.incrementalAgrees(b)) << fen << " after " << m->orow << m->ocol << m->drow << m->dcol;
    ASSERT_EQ(e.evaluateCentipawns(b), fresh.evaluateFresh(b, nullptr)) << fen;
    if (depth > 1) walk(b, e, fresh, depth - 1, fen);
    b.undoMove();
    e.afterUnmake(b);
    ASSERT_TRUE(e.incrementalAgrees(b)) << fen;
  }
}

TEST(StrongEval, IncrementalAgreesAfterEveryMoveAndTakeBack) {
  StrongEvaluator e(StrongWeights::defaults());
  StrongEvaluator fresh(StrongWeights::defaults());
  const std::vector<std::string> fens = perftSuite();
  for (std::size_t i = 0; i < fens.size(); i += 3) {
    Chessboard& b = boardAt(fens[i]);
    e.startSearch(b);
    const int before = e.evaluateCentipawns(b);
    walk(b, e, fresh, 2, fens[i]);
    EXPECT_EQ(e.evaluateCentipawns(b), before) << fens[i];
  }
}

TEST(StrongEval, TermsCountWhereTheyShould) {
  struct Case {
    const char* fen;
    int term;
    int coef;  // White's count minus Black's
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", term::PASSED + 0, 1},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", term::ISOLATED, 1},
      {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", term::DOUBLED, 1},
      {"4k3/8/8/8/8/1P6/P7/4K3 w - - 0 1", term::CONNECTED + 1, 1},
      {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", term::PHALANX + 0, 2},
      {"4k3/8/2p5/8/1P6/P7/8/4K3 w - - 0 1", term::BACKWARD, 0},
      {"4k3/8/8/2p5/8/1P6/P1P5/4K3 w - - 0 1", term::BACKWARD, 0},
      {"4k3/8/8/2p5/8/2P5/1P6/4K3 w - - 0 1", term::BACKWARD, 0},
      {"4k3/8/8/1p6/8/2P5/3P4/4K3 w - - 0 1", term::BACKWARD, 0},
      {"4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", term::BACKWARD, 1},
      {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", term::TRAPPED_BISHOP, 1},
      {"4k3/8/8/8/8/1P6/b7/4K3 b - - 0 1", term::TRAPPED_BISHOP, -1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", term::ROOK_OPEN_FILE, 1},
      {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", term::ROOK_SEMI_OPEN_FILE, 1},
      {"4k3/1R6/8/8/8/8/8/4K3 w - - 0 1", term::ROOK_SEVENTH, 1},
      {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", term::BISHOP_PAIR, 0},
      {"4kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", term::BISHOP_PAIR, 1},
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", term::THREAT_BY_PAWN, 1},
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", term::HANGING, 1},
      {"4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", term::KNIGHT_OUTPOST, 1},
      {"4k3/8/2p5/3N4/4P3/8/8/4K3 w - - 0 1", term::KNIGHT_OUTPOST, 0},
      {"4k3/8/8/8/8/2N5/1P6/4K3 w - - 0 1", term::MINOR_BEHIND_PAWN, 0},
      {"4k3/8/8/8/8/1P6/1N6/4K3 w - - 0 1", term::MINOR_BEHIND_PAWN, 1},
      {"4k3/8/8/8/8/8/8/4KR1R w - - 0 1", term::TRAPPED_ROOK, 0},
      {"4k3/8/8/8/8/8/6PP/5K1R w - - 0 1", term::TRAPPED_ROOK, 1},
      {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", term::MOBILITY_KNIGHT + 2, 1},
      {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", term::SHELTER_KING_FILE + 1, 0},
      {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", term::SHELTER_SIDE_FILE + 1, 0},
      {"6k1/5p1p/8/8/8/8/5PPP/6K1 w - - 0 1", term::SHELTER_KING_FILE + 0, -1},
      {"6k1/8/8/8/8/6p1/5P1P/6K1 w - - 0 1", term::STORM_FREE + 2, 1},
      {"6k1/8/8/8/8/8/8/1R4K1 w - - 0 1", term::SAFE_CHECK + 2, 1},
      {"4k3/1R6/8/8/8/8/8/1R4K1 w - - 0 1", term::SAFE_CHECK + 2, 2},
      {"6k1/8/8/8/8/8/1P6/6K1 w - - 0 1", term::PASSED_FREE + 0, 1},
      {"6k1/8/8/1r6/8/8/1P6/6K1 w - - 0 1", term::PASSED_FREE + 0, 0},
      {"6k1/8/1P6/8/8/8/8/6K1 w - - 0 1", term::PASSED_OWN_KING, 3 * 6},
      {"6k1/8/1P6/8/8/8/8/6K1 w - - 0 1", term::PASSED_ENEMY_KING, 3 * 5},
  };
  StrongEvaluator e(StrongWeights::defaults());
  for (const Case& c : cases) {
    StrongTrace t;
    (void)e.evaluateFresh(boardAt(c.fen), &t);
    EXPECT_EQ(t.coef[static_cast<std::size_t>(c.term)], c.coef) << c.fen << " " << strongTermName(c.term);
  }
}

TEST(StrongEval, DrawishEndingsAreScaledDown) {
  struct Case {
    const char* fen;
    int scale;
  };
  const Case cases[] = {
      {"8/8/4k3/8/8/2B5/8/4K3 w - - 0 1", 0},             // a lone bishop
      {"8/8/4k3/8/8/2N1N3/8/4K3 w - - 0 1", 0},           // two knights
      {"8/8/4k3/3r4/8/2B5/3R4/4K3 w - - 0 1", 16},        // rook and bishop against rook
      {"8/8/4k3/3b4/8/2B1N3/8/4K3 w - - 0 1", 16},        // bishop and knight against bishop
      {"8/8/4k3/3q4/8/8/3Q4/2R1K3 w - - 0 1", 64},        // a rook up
      {"8/5k2/8/3b4/4P3/2B1P3/4K3/8 w - - 0 1", 22},      // bishops of opposite colours alone
      {"8/5k2/8/3b4/4P3/2B1P3/4K3/R6r w - - 0 1", 46},    // with rooks beside them
      {"8/5k2/8/2b5/4P3/2B1P3/4K3/8 w - - 0 1", 64},      // bishops of one colour
      {"1k6/8/8/8/8/8/P7/B3K3 w - - 0 1", 0},             // the rook pawn's wrong bishop
      {"1k6/8/8/8/8/8/P7/1B2K3 w - - 0 1", 64},           // the right one
      {"4k3/8/8/8/8/8/P7/B3K3 w - - 0 1", 64},            // the defending king too far
      {"3k4/8/8/8/8/8/7p/B3K3 w - - 0 1", 0},             // ahead, but with a bishop only
  };
  StrongEvaluator e(StrongWeights::defaults());
  for (const Case& c : cases) {
    StrongTrace t;
    (void)e.evaluateFresh(boardAt(c.fen), &t);
    EXPECT_EQ(t.scale, c.scale) << c.fen;
  }
}

TEST(StrongEval, PhaseCountsThePieces) {
  StrongEvaluator e(StrongWeights::defaults());
  const std::pair<const char*, int> cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 24},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0},
      {"3qk3/8/8/8/8/8/8/R2QK3 w - - 0 1", 10},
      {"1qqq2k1/8/8/8/8/8/8/RQQQK3 w - - 0 1", 24},
  };
  for (const auto& [fen, phase] : cases) {
    StrongTrace t;
    (void)e.evaluateFresh(boardAt(fen), &t);
    EXPECT_EQ(t.phase, phase) << fen;
  }
}

}  // namespace
}  // namespace orv
