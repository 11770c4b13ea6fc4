#include <gtest/gtest.h>

#include <array>
#include <string>

#include "board/chessboard.h"
#include "eval/evaluation.h"
#include "eval/pawn_structure.h"
#include "eval/weights.h"
#include "support/silent_weights.h"

namespace orv {
namespace {

Chessboard& sharedBoard() {
  static Chessboard board(".");
  return board;
}

Chessboard& boardAt(const std::string& fen) {
  Chessboard& b = sharedBoard();
  std::string error;
  EXPECT_TRUE(b.setPosition(fen, &error)) << fen << ": " << error;
  return b;
}

// Ranks reversed, colours swapped, the other side to move.
std::string mirrorFen(const std::string& fen) {
  std::string placement = fen.substr(0, fen.find(' '));
  std::string rest = fen.substr(fen.find(' ') + 1);
  std::array<std::string, 8> ranks;
  int r = 0;
  for (char c : placement) {
    if (c == '/') { ++r; continue; }
    ranks[r] += c;
  }
  std::string out;
  for (int i = 7; i >= 0; --i) {
    for (char c : ranks[i]) {
      if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
      else out += c;
    }
    if (i) out += '/';
  }
  const char side = rest[0] == 'w' ? 'b' : 'w';
  std::string castling = rest.substr(2, rest.find(' ', 2) - 2);
  std::string swapped;
  for (char c : castling) {
    if (c >= 'a' && c <= 'z') swapped += static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') swapped += static_cast<char>(c - 'A' + 'a');
    else swapped += c;
  }
  // Keep upper case first, as FEN writes it.
  std::string ordered;
  for (char c : std::string("KQkq"))
    if (swapped.find(c) != std::string::npos) ordered += c;
  if (ordered.empty()) ordered = "-";
  return out + " " + side + " " + ordered + " - 0 1";
}

TEST(Weights, DefaultsAndSetWeights) {
  EvalWeights w;
  EXPECT_EQ(w.KING_OFILES, 0.6f);
  EXPECT_EQ(w.KINGS_MOBILITY, 0.55f);
  EXPECT_EQ(w.TURN, 0.1f);
  std::array<float, 31> v;
  for (int i = 0; i < 31; ++i) v[i] = 100.0f + static_cast<float>(i);
  w.setWeights(v.data());
  EXPECT_EQ(w.CASTLE, 100.0f);
  EXPECT_EQ(w.ENDGAME, 104.0f);
  EXPECT_EQ(w.KNIGHTSC, 118.0f);
  EXPECT_EQ(w.KINGS_MOBILITY, 128.0f);
  EXPECT_EQ(w.TURN, 0.1f);
  EXPECT_EQ(w.ALL_PAWNS, 0.15f);
  EXPECT_EQ(w.BLOCKED_PASSED_PAWN, 0.2f);
}

// Every slot lands in its own weight (many defaults are equal, so a swap
// would not show with them).
TEST(Weights, EverySlotReadsBack) {
  std::array<float, EvalWeights::SLOTS + 2> v;
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 100.0f + static_cast<float>(i);
  EvalWeights w;
  w.setWeights(v.data());
  const float slots[EvalWeights::SLOTS] = {
      w.CASTLE, w.THREATDIFF, w.CENTRECONTROL, w.EXCHANGE, w.ENDGAME, w.GUARDED_PIECE, w.PAWNPUSH,
      w.PASSED_PAWN, w.UG_PASSED_PAWN, w.ISOLATED_PAWN, w.BACKWARD_PAWN, w.DOUBLE_PAWN, w.TRIPLE_PAWN,
      w.PAWN_STORM, w.CONNECTED_ROOKS, w.ROOK_OFILE, w.ROOK_BEHIND_PP, w.RANK7, w.KNIGHTSC, w.BISHOPSC,
      w.BAD_BISHOP, w.BISHOP_PAIR, w.KINGSC, w.KING_OFILE, w.KING_IN_CENTRE_UC, w.KING_IN_CENTRE_CD,
      w.KINGS_SHIELD, w.KING_OFILES, w.KINGS_MOBILITY};
  for (int i = 0; i < EvalWeights::SLOTS; ++i) EXPECT_EQ(slots[i], 100.0f + static_cast<float>(i)) << "slot " << i;
  EXPECT_EQ(w.TURN, 0.1f);
  EXPECT_EQ(w.ALL_PAWNS, 0.15f);
  EXPECT_EQ(w.BLOCKED_PASSED_PAWN, 0.2f);
}

TEST(Weights, CentralityTables) {
  EXPECT_EQ(knightsCentrality[5][9], -2);  // h4 for White, h5 for Black
  EXPECT_EQ(knightsCentrality[11 - 6][9], -2);
  EXPECT_EQ(bishopsCentrality[3][3], 4);   // b2
  EXPECT_EQ(kingsCentrality[5][5], 4);     // d4
  for (int i = 0; i < 12; ++i)
    for (int f : {0, 1, 10, 11}) {
      EXPECT_EQ(kingsCentrality[i][f], 0);
      EXPECT_EQ(knightsCentrality[f][i], 0);
      EXPECT_EQ(bishopsCentrality[i][f], 0);
    }
}

TEST(PawnStructure, Cases) {
  struct Case {
    const char* fen;
    int file;
    int wcol, bcol, wrow, brow;
    bool wpassed, bpassed;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 1, 1, 3, 8, false, false},
      {"4k3/8/1p6/P7/8/8/8/4K3 w - - 0 1", 0, 1, 0, 6, 9, false, false},  // a5 vs b6: not passed
      {"4k3/8/8/Pp6/8/8/8/4K3 w - - 0 1", 0, 1, 0, 6, 9, true, false},    // a5 vs b5: level, passed
      {"4k3/1p6/8/P7/1p6/8/8/4K3 w - - 0 1", 0, 1, 0, 6, 9, true, false}, // b4 is the front b-pawn
      {"4k3/8/8/8/4P3/8/4P3/4K3 w - - 0 1", 4, 2, 0, 5, 9, true, false},  // doubled e-pawns
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3, 0, 0, 0, 9, false, false},
      {"4k3/8/8/8/8/p7/1P6/4K3 w - - 0 1", 0, 0, 1, 0, 4, false, false},  // b2 still guards a3
      {"4k3/8/8/8/1P6/p7/8/4K3 w - - 0 1", 0, 0, 1, 0, 4, false, true},   // b4 is behind a3
  };
  for (const auto& c : cases) {
    Chessboard& b = boardAt(c.fen);
    PawnStructure ps;
    ps.update(b);
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(ps.wpawnscol[c.file], c.wcol);
    EXPECT_EQ(ps.bpawnscol[c.file], c.bcol);
    EXPECT_EQ(ps.wpawnsrow[c.file], c.wrow);
    EXPECT_EQ(ps.bpawnsrow[c.file], c.brow);
    EXPECT_EQ(ps.wpassedpawns[c.file], c.wpassed);
    EXPECT_EQ(ps.bpassedpawns[c.file], c.bpassed);
  }
  PawnStructure start;
  start.update(boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_EQ(start.wpawnsum, 8);
  EXPECT_EQ(start.bpawnsum, 8);
  for (int f = 0; f < 8; ++f) {
    EXPECT_FALSE(start.wpassedpawns[f]);
    EXPECT_FALSE(start.bpassedpawns[f]);
  }
}

TEST(Evaluation, StartPositionIsTheTempo) {
  EvalWeights w;
  PawnStructure ps;
  EXPECT_FLOAT_EQ(evaluation(boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), w, ps, 0.0f, true),
                  0.1f);
  EXPECT_FLOAT_EQ(evaluation(boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), w, ps, 0.0f, false),
                  0.1f);
}

TEST(Evaluation, ColourSymmetryWithoutRooks) {
  const char* fens[] = {
      "1nbqkbn1/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/1NBQKB2 w - - 0 1",
      "4k3/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/4K3 b - - 0 1",
      "6k1/5ppp/8/3Pp3/8/1B6/5PPP/6K1 w - - 0 1",
      "2b3k1/p4pp1/1p5p/8/3N4/P5P1/1P3P1P/5BK1 w - - 0 1",
      "q3k3/8/8/3n4/8/2P5/PP6/3QK3 b - - 0 1",
      "8/8/4k3/8/2P5/8/8/4K3 w - - 0 1",
  };
  EvalWeights w;
  PawnStructure ps;
  for (const char* fen : fens) {
    for (float castle : {0.0f, 0.5f, -1.5f}) {
      for (bool top : {true, false}) {
        const float original = evaluation(boardAt(fen), w, ps, castle, top);
        const std::string mirrored = mirrorFen(fen);
        const float reflected = evaluation(boardAt(mirrored), w, ps, -castle, !top);
        EXPECT_NEAR(original, reflected, 1e-5f) << fen << " vs " << mirrored;
      }
    }
  }
}

// Black's side of the terms the mirror test cannot reach (rooks, castling
// rights) and of the king and pawn terms, one weight at a time: with every
// other slot silenced the result is D + S / 4 + TURN for White to move.
TEST(Evaluation, BlackSideTerms) {
  struct Case {
    const char* fen;
    float EvalWeights::*weight;
    float expected;
  } cases[] = {
      // Rook on a file without black pawns: S = -1, D = -5.
      {"4k3/8/8/r7/8/8/8/4K3 w - - 0 1", &EvalWeights::ROOK_OFILE, -5.15f},
      // Rook behind its passed pawn (a6 behind a4): S = -1, D = -6.
      {"4k3/8/r7/8/p7/8/8/4K3 w - - 0 1", &EvalWeights::ROOK_BEHIND_PP, -6.15f},
      // Rook on White's second rank with the white king on the first: S = -1.
      {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", &EvalWeights::RANK7, -5.15f},
      // Two connected rooks there: each pays 2 (connected) + 1, S = -6, D = -10.
      {"4k3/8/8/8/8/8/r6r/4K3 w - - 0 1", &EvalWeights::RANK7, -11.4f},
      {"4k3/8/8/8/8/8/r6r/4K3 w - - 0 1", &EvalWeights::CONNECTED_ROOKS, -10.4f},
      // Black king on e8 that may still castle: S = +1.
      {"r3k3/8/8/8/8/8/8/6K1 w q - 0 1", &EvalWeights::KING_IN_CENTRE_UC, -4.65f},
      {"r3k3/8/8/8/8/8/8/6K1 w - - 0 1", &EvalWeights::KING_IN_CENTRE_CD, -4.65f},
      // Black king on g8 behind one pawn (h7), no castling; White's king
      // on b1 keeps three shield pawns. D = 2.
      {"6k1/7p/8/8/8/8/PPP5/1K6 w - - 0 1", &EvalWeights::KINGS_SHIELD, 2.35f},
      {"6k1/7p/8/8/8/8/PPP5/1K6 w - - 0 1", &EvalWeights::KING_OFILE, 2.35f},
      // Black: (2 - 0 - 1) for its g and h files + (3 - 0 - 0 - 0) for White's
      // f to h = +4; White's b1 king: (3 - 3) + (3 - 0) for Black's a to c = -3.
      {"6k1/7p/8/8/8/8/PPP5/1K6 w - - 0 1", &EvalWeights::KING_OFILES, 2.35f},
      // Black king on d4 while White has no pieces: S = -kingsCentrality[5][5] = -4, D = -14.
      {"qr6/8/8/8/3k4/8/8/4K3 w - - 0 1", &EvalWeights::KINGSC, -14.9f},
      // e6 stands behind d5 with no pawn on the f-file: S = +1, D = -2.
      {"4k3/8/4p3/3p4/8/8/8/4K3 w - - 0 1", &EvalWeights::BACKWARD_PAWN, -1.65f},
  };
  PawnStructure ps;
  for (const auto& c : cases) {
    EvalWeights w = silentWeights();
    w.*c.weight = 1.0f;
    EXPECT_NEAR(evaluation(boardAt(c.fen), w, ps, 0.0f, true), c.expected, 1e-5f) << c.fen;
  }
  // A black passed pawn with a white piece right in front (BLOCKED_PASSED_PAWN,
  // no slot, 0.2): S = +0.2, D = 2.
  EXPECT_NEAR(evaluation(boardAt("4k3/8/8/8/p7/N7/8/4K3 w - - 0 1"), silentWeights(), ps, 0.0f, true), 2.15f, 1e-5f);
}

TEST(Evaluation, PhaseFactorAndTradeDown) {
  // With the positional weights silenced: E = D + EXCHANGE * D * (F - 1)^2 + TURN.
  struct Case {
    const char* fen;
    float expected;
  };
  const Case cases[] = {
      // M = 30 (Q+R+3P = 17 v R+B+N+2P = 13): F = 1.5, D = 4 -> 4 + 0.3 * 4 * 0.25 + 0.1.
      {"r3k3/pp6/2bn4/8/8/8/PPP5/R2QK3 w - - 0 1", 4.4f},
      // The same with Black to move: -(4.3 - 0.1).
      {"r3k3/pp6/2bn4/8/8/8/PPP5/R2QK3 b - - 0 1", -4.2f},
      // Full material, F = 1: no trade-down term.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0.1f},
  };
  EvalWeights w = silentWeights();
  w.EXCHANGE = 0.3f;
  PawnStructure ps;
  for (const auto& c : cases)
    EXPECT_NEAR(evaluation(boardAt(c.fen), w, ps, 0.0f, true), c.expected, 1e-5f) << c.fen;
}

TEST(Evaluation, PawnRace) {
  // Only kings and pawns; a lone passed pawn. Outside the square the race
  // adds 24 to the positional sum, that is 6 pawns to the result.
  struct Case {
    const char* fen;
    float expected;
  };
  const Case cases[] = {
      {"7k/8/8/8/P7/8/8/K7 w - - 0 1", 7.1f},   // a4, black king h8: outside
      {"2k5/8/8/8/P7/8/8/K7 w - - 0 1", 1.1f},  // c8: inside, promotion square not covered
      {"k7/8/8/8/8/7p/8/4K3 b - - 0 1", 7.1f},  // black h3, white king e1: outside
  };
  EvalWeights w = silentWeights();
  PawnStructure ps;
  for (const auto& c : cases)
    EXPECT_NEAR(evaluation(boardAt(c.fen), w, ps, 0.0f, true), c.expected, 1e-5f) << c.fen;
}

TEST(Evaluation, CastlingTermIsBounded) {
  struct Case {
    float castle;
    float term;  // added to S, a quarter reaches the result
  };
  const Case cases[] = {{0.5f, 0.25f}, {1.0f, 0.5f}, {1.5f, 1.0f}, {-1.0f, -0.5f}, {-1.5f, -1.0f}};
  EvalWeights w = silentWeights();
  w.CASTLE = 0.5f;
  PawnStructure ps;
  Chessboard& b = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (const auto& c : cases)
    EXPECT_NEAR(evaluation(b, w, ps, c.castle, true), 0.1f + c.term / 4.0f, 1e-6f) << c.castle;
}

TEST(Evaluation, Helpers) {
  // Board letters: White lower case (FEN upper case), Black upper case.
  struct RookCase {
    const char* fen;
    char letter;
    bool connected;
  };
  const RookCase rooks[] = {
      {"r3k3/8/8/8/8/8/n7/R3K3 w - - 0 1", 'r', false},  // a8 rook is Black's
      {"r3k3/8/8/8/8/8/n7/r3K3 w - - 0 1", 'R', true},   // a1-a8 past the knight right next to a1
      {"4k3/8/8/8/8/8/8/R2rKR2 w - - 0 1", 'r', false},  // the black rook on d1 ends the row scan
      {"4k3/8/8/8/8/8/8/RN3RK1 w - - 0 1", 'r', true},   // the b1 knight is only the adjacent square
      {"4k3/8/8/8/8/8/R7/R3K3 w - - 0 1", 'r', true},    // a2 right above a1
  };
  for (const auto& c : rooks)
    EXPECT_EQ(connectedRooks(boardAt(c.fen), 2, 2, c.letter), c.connected) << c.fen;

  Chessboard& g = boardAt("4k3/8/8/8/4K3/8/8/8 w - - 0 1");
  EXPECT_EQ(opposition(g), 0);
  Chessboard& h = boardAt("8/8/4k3/8/4K3/8/8/8 w - - 0 1");
  EXPECT_EQ(opposition(h), 2);
  Chessboard& i = boardAt("8/8/4k3/8/4K3/8/8/8 b - - 0 1");
  EXPECT_EQ(opposition(i), 1);

  Chessboard& s = boardAt("2k5/8/8/8/P7/8/8/K7 w - - 0 1");
  EXPECT_TRUE(insidePassedPawnsSquare(s, 5, 2));
  Chessboard& t = boardAt("3k4/8/8/8/P7/8/8/K7 w - - 0 1");
  EXPECT_TRUE(insidePassedPawnsSquare(t, 5, 2));  // 4 >= |5 - 2| = 3
  Chessboard& u = boardAt("7k/8/8/8/P7/8/8/K7 w - - 0 1");
  EXPECT_FALSE(insidePassedPawnsSquare(u, 5, 2));
}

TEST(Evaluation, CentreControlOfTheStartPosition) {
  // White's pawns and pieces reach row 4 (rank 3); Black's reach row 7.
  Chessboard& b = boardAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(centreControl(b), 0);
  Chessboard& e4 = boardAt("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_GT(centreControl(e4), 0);
}

}  // namespace
}  // namespace orv
