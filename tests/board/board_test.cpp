// Board rules: encoding helpers, make/unmake details, generation order,
// legality, captures for the quiescence search, mate and draw tests.
#include <array>
#include <cmath>
#include <limits>

#include "board_helpers.h"
#include "hashing/zobrist.h"

namespace orv {
namespace {

using test::boardFrom;
using test::findMove;
using test::play;
using test::startBoard;
using test::texts;

// One table per scale: pawns for the board's material and the classic
// search, centipawns (100 a pawn, the king far above all) for exchanges.
TEST(Encoding, PieceValuesInPawnsAndCentipawns) {
  struct Case {
    char white, black;
    int pawns, centipawns;
  } cases[] = {{'p', 'P', 1, 100}, {'n', 'N', 3, 300}, {'b', 'B', 3, 300},
               {'r', 'R', 5, 500}, {'q', 'Q', 9, 900}, {'k', 'K', 0, KING_EXCHANGE_VALUE}};
  std::array<bool, 256> piece{};
  for (const Case& c : cases) {
    for (char letter : {c.white, c.black}) {
      SCOPED_TRACE(letter);
      piece[static_cast<unsigned char>(letter)] = true;
      EXPECT_EQ(pieceValue(letter), c.pawns);
      EXPECT_EQ(Chessboard::pieceVal(letter), static_cast<float>(c.pawns));
      EXPECT_EQ(exchangeValue(letter), c.centipawns);
    }
  }
  EXPECT_GT(KING_EXCHANGE_VALUE, 100 * 39);  // above a whole army's material
  for (int c = 0; c < 256; ++c) {
    if (piece[static_cast<std::size_t>(c)]) continue;
    const char other = static_cast<char>(c);
    EXPECT_EQ(pieceValue(other), 0) << c;
    EXPECT_EQ(Chessboard::pieceVal(other), 0.0f) << c;
    EXPECT_EQ(exchangeValue(other), 0) << c;
  }
}

TEST(Encoding, PieceHelpersAndMoveText) {
  EXPECT_FALSE(Chessboard::isWhitePiece('+'));
  EXPECT_FALSE(Chessboard::isWhitePiece('.'));
  EXPECT_FALSE(Chessboard::isBlackPiece('+'));
  EXPECT_FALSE(Chessboard::isBlackPiece('.'));
  EXPECT_TRUE(Chessboard::isBlackPiece('K'));
  EXPECT_TRUE(Chessboard::isWhitePiece('k'));
  EXPECT_EQ(Chessboard::pieceVal('k'), 0.0f);
  EXPECT_EQ(Chessboard::pieceVal('K'), 0.0f);
  EXPECT_EQ(Chessboard::pieceVal('n'), Chessboard::pieceVal('B'));

  Move a(2, 2, 3, 2, 'r', '.', ' ', false, false, false), b = a;
  EXPECT_EQ(a.compareTo(b), 0);
  a.score = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(a.compareTo(b), 0);
  EXPECT_EQ(b.compareTo(a), 0);

  auto board = startBoard();
  EXPECT_EQ(board->movetable.getCastle(false, false)->toString(), "0-0-0");
  EXPECT_EQ(board->movetable.getCastle(false, true)->toString(), "0-0");
  EXPECT_EQ(board->movetable.getMove(2, 8, 4, 7, 'n', '.')->toString(), "Ng1 - f3");
  EXPECT_EQ(board->movetable.getPawnMove(3, 6, 5, 6, 'p', '.', '.')->toString(), " e2 - e4");
  EXPECT_EQ(board->movetable.getMove(9, 5, 2, 5, 'Q', 'q')->toString(), "Qd8 x d1");
  const CastleStatus& five = board->cStats[5];
  EXPECT_EQ(five.wsc + 10 * five.wlc + 100 * five.bsc + 1000 * five.blc, 101);
}

TEST(Board, StartPositionAndDiagram) {
  auto b = startBoard();
  EXPECT_EQ(b->getHashKey(), hashKey(b->board, true));
  EXPECT_EQ(b->whiteMaterial, 39.0f);
  EXPECT_EQ(b->blackMaterial, 39.0f);
  const std::string d = b->toString();
  EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 9);
  EXPECT_EQ(d.substr(0, 20), "\n8  R N B Q K B N R\n");
  play(*b, "e2e4");
  EXPECT_NE(b->toString().find("\n4  . . . . p . . .\n"), std::string::npos);
  EXPECT_NE(b->toString().find("\n2  p p p p . p p p\n"), std::string::npos);
  // White's attack counts in the start position, rank 1 to rank 3.
  auto b2 = startBoard();
  const int expected[3][8] = {{0, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 4, 4, 1, 1, 1}, {2, 2, 3, 2, 2, 3, 2, 2}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(b2->wthreats[r + 2][c + 2], expected[r][c]);
      EXPECT_EQ(b2->bthreats[9 - r][c + 2], expected[r][c]);
    }
}

TEST(Board, MakeUnmakeDetails) {
  // Castling moves the rook; capturing on h8 removes Black's short right and undo restores it.
  auto b = boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  play(*b, "e1g1");
  EXPECT_EQ(b->board[2][8], 'k');
  EXPECT_EQ(b->board[2][7], 'r');
  EXPECT_EQ(b->board[2][9], '.');
  play(*b, "e8c8");
  EXPECT_EQ(b->board[9][5], 'R');
  EXPECT_EQ(b->board[9][2], '.');

  auto c = boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  play(*c, "h1h8");
  EXPECT_FALSE(c->bcastleshort);
  c->undoMove();
  EXPECT_TRUE(c->bcastleshort);

  // A pawn taking a rook on the last rank and becoming a queen: +8 and -5.
  auto p = boardFrom("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const float wm = p->whiteMaterial, bm = p->blackMaterial;
  play(*p, "b7a8q");
  EXPECT_EQ(p->whiteMaterial, wm + 8.0f);
  EXPECT_EQ(p->blackMaterial, bm - 5.0f);
  p->undoMove();
  EXPECT_EQ(p->whiteMaterial, wm);

  // En passant empties the captured pawn's square; undo puts it back.
  auto e = startBoard();
  play(*e, "e2e4 a7a6 e4e5 d7d5 e5d6");
  EXPECT_EQ(e->board[6][5], '.');
  e->undoMove();
  EXPECT_EQ(e->board[6][5], 'P');
  EXPECT_EQ(e->board[7][5], '.');

  // With hash off, doMove leaves the next key entry alone.
  auto h = startBoard();
  h->hashKey[1] = 12345;
  h->hash = false;
  play(*h, "g1f3");
  EXPECT_EQ(h->hashKey[1], 12345);

  // Rights lost in one game do not survive reset.
  auto r = startBoard();
  play(*r, "e2e4 e7e5 e1e2 e8e7");
  r->reset();
  play(*r, "g1f3");
  r->undoMove();
  EXPECT_TRUE(r->wcastleshort && r->wcastlelong && r->bcastleshort && r->bcastlelong);
  EXPECT_EQ(r->getHashKey(), hashKey(r->board, true));
}

TEST(Board, SliderRayMapNamesTheRaysReachingEachSquare) {
  // White queen d4, black rook a8; bit d: a ray along QUEEN_RAYS[d] reaches the square.
  auto b = boardFrom("r3k3/8/8/8/3Q4/8/8/4K3 w - - 0 1");
  const auto rays = b->sliderRays[b->movenr];
  struct Case { int row, col; unsigned bits; };
  const Case cases[] = {
      {9, 5, 1u << 0 | 1u << 3},  // d8: the queen upwards, the rook along the rank
      {9, 6, 1u << 3},            // e8, the black king: the rook only
      {9, 7, 0},                  // f8: behind the king
      {6, 6, 1u << 5},            // e5: the queen's up-right diagonal
      {2, 2, 1u << 6 | 1u << 1},  // a1: its down-left diagonal, and the rook down the file
      {5, 5, 0},                  // d4, the queen's own square
      {2, 6, 0},                  // e1: on no line with the queen
      {5, 2, 1u << 2 | 1u << 1},  // a4: the queen leftwards and the rook down the file
  };
  for (const auto& c : cases) EXPECT_EQ(rays[c.row][c.col], c.bits) << c.row << "," << c.col;
}

TEST(Board, LongLineFitsAndFullLineIsRefused) {
  auto b = startBoard();
  const int64_t key = b->getHashKey();
  const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 1200; ++i) play(*b, shuffle[i % 4]);
  EXPECT_EQ(b->movenr, 1201);
  EXPECT_TRUE(b->isDrawByRepetition());
  for (int i = 0; i < 1200; ++i) b->undoMove();
  EXPECT_EQ(b->movenr, 1);
  EXPECT_EQ(b->getHashKey(), key);

  for (int i = 0; b->movenr + 1 < Chessboard::MAX_GAME_LENGTH; ++i) play(*b, shuffle[i % 4]);
  const int full = b->movenr;
  Move* next = b->legalMoves().front();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(b->doMove(next));
  EXPECT_EQ(b->movenr, full);
}

TEST(Generation, Order) {
  auto b = startBoard();
  EXPECT_EQ(texts(b->legalMoves()),
            "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4");
  play(*b, "e2e4 d7d5 e4e5 f7f5");
  EXPECT_EQ(coordinateText(*b->legalMoves().front()), "e5f6");
  // Promotions: queen, rook, knight, bishop.
  auto p = boardFrom("8/3P4/8/8/8/8/k7/4K3 w - - 0 1");
  EXPECT_NE(texts(p->legalMoves()).find("d7d8q d7d8r d7d8n d7d8b"), std::string::npos);
}

// The order within each piece: knight jumps, the rays of bishop, rook and
// queen, king steps, promotions (push, then the capture towards the a-file,
// then towards the h-file; queen, rook, knight, bishop each), and en passant
// (from the lower file first) ahead of castling and the board scan.
TEST(Generation, OrderWithinEachPiece) {
  struct Case {
    const char* fen;
    const char* moves;
  } cases[] = {
      {"8/8/7k/8/3N4/8/8/K7 w - - 0 1", "a1a2 a1b2 a1b1 d4c6 d4e6 d4b5 d4f5 d4c2 d4e2 d4b3 d4f3"},
      {"8/8/7k/8/3B4/8/8/K7 w - - 0 1", "a1a2 a1b2 a1b1 d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8 d4c3 d4b2 d4e3 d4f2 d4g1"},
      {"8/8/7k/8/3R4/8/8/K7 w - - 0 1",
       "a1a2 a1b2 a1b1 d4d5 d4d6 d4d7 d4d8 d4d3 d4d2 d4d1 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4"},
      {"8/8/7k/8/3Q4/8/8/K7 w - - 0 1",
       "a1a2 a1b2 a1b1 d4d5 d4d6 d4d7 d4d8 d4d3 d4d2 d4d1 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4 "
       "d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8 d4c3 d4b2 d4e3 d4f2 d4g1"},
      {"7k/8/8/8/4K3/8/8/8 w - - 0 1", "e4e5 e4f5 e4d5 e4f4 e4d4 e4e3 e4d3 e4f3"},
      {"7K/8/8/8/4k3/8/8/8 b - - 0 1", "e4e5 e4f5 e4d5 e4f4 e4d4 e4e3 e4d3 e4f3"},
      {"r1n1k3/1P6/8/8/8/8/8/7K w - - 0 1",
       "h1h2 h1g2 h1g1 b7b8q b7b8r b7b8n b7b8b b7a8q b7a8r b7a8n b7a8b b7c8q b7c8r b7c8n b7c8b"},
      {"7k/8/8/8/8/8/1p6/R1N3K1 b - - 0 1",
       "b2b1q b2b1r b2b1n b2b1b b2a1q b2a1r b2a1n b2a1b b2c1q b2c1r b2c1n b2c1b h8g8 h8h7 h8g7"},
      {"4k3/8/8/2PpP3/8/8/8/4K2R w K d6 0 1",
       "c5d6 e5d6 e1g1 e1e2 e1f2 e1d2 e1f1 e1d1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1 c5c6 e5e6"},
  };
  for (const auto& c : cases) {
    auto b = boardFrom(c.fen);
    EXPECT_EQ(texts(b->legalMoves()), c.moves) << c.fen;
    Move* array[256];
    const int n = b->legalMoves(array);
    EXPECT_EQ(texts(std::vector<Move*>(array, array + n)), c.moves) << c.fen;
  }
}

TEST(Generation, EnPassantOnlyRightAfterTheDoublePush) {
  auto b = startBoard();
  play(*b, "e2e4 d7d5 e4e5 f7f5 a2a3 a7a6");
  EXPECT_EQ(findMove(*b, "e5f6"), nullptr);
  auto fen = boardFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_NE(findMove(*fen, "e5d6"), nullptr);
}

TEST(Generation, Castling) {
  struct Case {
    const char* fen;
    const char* move;
    bool allowed;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true},
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},   // in check
      {"4k3/5r2/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},   // passes f1
      {"4k3/6r1/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},   // lands on g1
      {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", "e1g1", false},    // f1 occupied
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1c1", false},    // b1 occupied
      {"4k3/1r6/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},    // b1 attacked only
      {"4k3/3r4/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},   // passes d1
  };
  for (const auto& c : cases) {
    auto b = boardFrom(c.fen);
    EXPECT_EQ(findMove(*b, c.move) != nullptr, c.allowed) << c.fen << " " << c.move;
  }
}

TEST(Legality, PinsChecksAndEnPassantDiscoveries) {
  struct Case {
    const char* fen;
    const char* move;
    bool legal;
  } cases[] = {
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},     // along the pin
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},    // off the pin
      {"4k3/8/8/r2pP2K/8/8/8/8 w - d6 0 1", "e5d6", false},    // ep exposes the rank
      {"8/8/8/8/8/8/4r2k/4K3 w - - 0 1", "e1e2", true},         // takes the checker
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1f1", false},        // back along the rook's line
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1e2", true},
      // Removing the captured pawn opens a2-f7 onto the king.
      {"8/5b2/8/3pP3/8/8/K7/7k w - d6 0 1", "e5d6", false},
      {"8/k7/8/8/3Pp3/8/5B2/7K b - d3 0 1", "e4d3", false},
      {"8/5b2/8/3pP3/8/8/K7/7k w - - 0 1", "e5e6", true},
  };
  for (const auto& c : cases) {
    auto b = boardFrom(c.fen);
    Move* array[256];
    const int n = b->legalMoves(array);
    bool inArray = false;
    for (int i = 0; i < n; ++i) inArray |= coordinateText(*array[i]) == c.move;
    EXPECT_EQ(findMove(*b, c.move) != nullptr, c.legal) << c.fen << " " << c.move;
    EXPECT_EQ(inArray, c.legal) << c.fen << " " << c.move;
  }
  // The exact test records whether a move gives check.
  auto b = boardFrom("4k3/8/8/8/8/8/3r4/R3K3 w - - 0 1");
  Move* rook = b->movetable.getMove(2, 2, 9, 2, 'r', '.');
  bool checks = false;
  EXPECT_FALSE(b->checkAfterMoveOld(rook, &checks));
  EXPECT_TRUE(checks);
  Move* quiet = b->movetable.getMove(2, 2, 3, 2, 'r', '.');
  EXPECT_FALSE(b->checkAfterMoveOld(quiet, &checks));
  EXPECT_FALSE(checks);
}

// Every move of a generated list carries whether it gives check, whatever
// the moves held before: direct checks, discovered ones (also by the king and
// through a pawn taken en passant), castling, promotions.
TEST(Legality, CheckFlagsOfGeneratedMoves) {
  struct Case {
    const char* fen;
    const char* checks;  // the checking moves, in generation order
  } cases[] = {
      {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7 b5d6"},                       // knight
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8"},                             // rook along the rank
      {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4d6 e4f6 e4c5 e4g5 e4d2 e4f2 e4c3 e4g3"},  // discovered
      {"4k3/8/8/8/4K3/8/8/4R3 w - - 0 1", "e4f5 e4d5 e4f4 e4d4 e4d3 e4f3"},   // the king discovers
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1 h1h8 h1f1"},                   // castling short
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1 a1a8 a1d1"},                   // castling long
      {"8/8/8/8/8/8/8/R3K1k1 w Q - 0 1", "e1c1 e1e2 e1d2"},                   // through the king's square
      {"3k4/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q b7b8r"},                     // promotion
      {"2r5/1P2k3/8/8/8/8/8/4K3 w - - 0 1", "b7c8n"},                         // knight promotion with capture
      {"8/2k5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6"},                          // en passant, direct
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6"},                          // en passant opens the rank
      {"8/8/4k3/3pP3/8/8/B7/4K3 w - d6 0 1", "e5d6 a2d5"},                    // en passant opens a diagonal
      {"4k3/8/8/8/K2Pp2r/8/8/8 b - d3 0 1", "e4d3"},                          // the same for Black
      {"8/8/8/3k4/8/8/3r4/3KQ3 w - - 0 1", "e1d2"},                          // out of check
  };
  // One board for all cases, walked twice in opposite orders, so each list
  // is generated over flags that earlier positions left behind.
  Chessboard& b = *startBoard().release();
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
      std::string error;
      ASSERT_TRUE(b.setPosition(c.fen, &error)) << error;
      const std::vector<Move*> moves = b.legalMoves();
      std::vector<Move*> flagged;
      for (std::size_t i = 0; i < moves.size(); ++i)
        if (b.listChecks[i]) flagged.push_back(moves[i]);
      EXPECT_EQ(texts(flagged), c.checks) << c.fen;
      Move* array[256];
      const int n = b.legalMoves(array);
      bool arrayFlags[256], captureFlags[256];
      for (int i = 0; i < n; ++i) arrayFlags[i] = b.listChecks[static_cast<std::size_t>(i)];
      Move* captures[256];
      const int nc = b.goodCaptures(captures);
      // Every flag against the position after the move.
      auto verify = [&](Move** list, int count, bool flags[], const char* form) {
        for (int i = 0; i < count; ++i) {
          b.doMove(list[i]);
          EXPECT_EQ(flags[i], b.isCheck()) << c.fen << " " << coordinateText(*list[i]) << " " << form;
          b.undoMove();
        }
      };
      verify(array, n, arrayFlags, "legalMoves");
      b.goodCaptures(captures);
      for (int i = 0; i < nc; ++i) captureFlags[i] = b.listChecks[static_cast<std::size_t>(i)];
      verify(captures, nc, captureFlags, "goodCaptures");
    }
  delete &b;
}

// isLegalMove: colour, origin, and a destination holding the captured
// letter, except for en passant, whose destination is empty.
TEST(Legality, IsLegalMoveOnStoredMoves) {
  auto b = boardFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  const MoveTable& t = b->movetable;
  EXPECT_TRUE(b->isLegalMove(t.getEnPassant(true, 6, 5)));                 // e5xd6
  EXPECT_FALSE(b->isLegalMove(t.getEnPassant(true, 4, 5)));                // no pawn on c5
  EXPECT_FALSE(b->isLegalMove(t.getEnPassant(false, 5, 6)));               // Black's, White to move
  EXPECT_FALSE(b->isLegalMove(t.getPawnMove(6, 6, 7, 5, 'p', 'P', '.')));  // d6 is empty
  EXPECT_TRUE(b->isLegalMove(t.getPawnMove(6, 6, 7, 6, 'p', '.', '.')));   // e5-e6
  EXPECT_FALSE(b->isLegalMove(t.getMove(2, 6, 3, 6, 'k', 'P')));           // e2 holds no pawn
  EXPECT_FALSE(b->isLegalMove(nullptr));
}

TEST(Legality, MissingMoveIsNeverListed) {
  auto b = startBoard();
  Move* list[4] = {};
  b->movecount = 0;
  b->addMove(list, nullptr);
  EXPECT_EQ(b->movecount, 0);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_TRUE(b->checkAfterMove(nullptr));
  EXPECT_TRUE(b->checkAfterMoveOld(nullptr));
}

TEST(Captures, GoodCaptureSelection) {
  struct Case {
    const char* fen;
    const char* expected;  // good captures in order
  } cases[] = {
      {"4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5"},                 // undefended pawn
      {"4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1", ""},                   // pawn defended once, 1 v 1
      {"4k3/8/4p3/3n4/8/8/8/3RK3 w - - 0 1", ""},                    // rook v defended knight
      {"4k3/8/4p3/3n4/8/2N5/8/3RK3 w - - 0 1", "d1d5 c3d5"},         // more attackers than defenders
      {"4k3/8/4p3/3r4/8/8/8/3RK3 w - - 0 1", "d1d5"},                // rook takes rook always
      {"4k3/8/4p3/3n4/8/1B6/8/4K3 w - - 0 1", "b3d5"},               // bishop takes knight always
      {"4k3/8/4p3/3r4/8/8/8/3QK3 w - - 0 1", ""},                    // queen v defended rook
      {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q"},                  // only the queen promotion
      {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2"},                   // the king takes an undefended piece
      {"4k3/8/4p3/3q4/8/8/8/3RK3 w - - 0 1", "d1d5"},                // rook takes a defended queen
      {"4k3/8/8/2ppP3/1P6/8/8/4K3 w - d6 0 1", "e5d6 b4c5"},         // en passant first, always
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3"},                 // Black's en passant
  };
  for (const auto& c : cases) {
    auto b = boardFrom(c.fen);
    Move* list[256];
    const int n = b->goodCaptures(list);
    std::string got;
    for (int i = 0; i < n; ++i) got += (got.empty() ? "" : " ") + coordinateText(*list[i]);
    EXPECT_EQ(got, c.expected) << c.fen;
    EXPECT_EQ(list[n], nullptr);
  }
  auto d = boardFrom("4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1");
  Move* list[256];
  const int n = d->goodCaptures(list);
  for (int i = 0; i < n; ++i) EXPECT_NE(coordinateText(*list[i]), "e1d2") << "king never takes a defended piece";
  EXPECT_TRUE(Chessboard::lesserValue('q', 'K'));
  EXPECT_FALSE(Chessboard::lesserValue('K', 'p'));
}

TEST(MateAndDraw, Tests) {
  auto b = startBoard();
  EXPECT_EQ(b->checkMate(), 0);
  EXPECT_FALSE(b->isDrawByRepetition() || b->isDrawByFiftyMoves() || b->isDrawByInsufMat());
  play(*b, "f2f3 e7e5 g2g4 d8h4");
  EXPECT_EQ(b->checkMate(), 1);
  EXPECT_EQ(boardFrom("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")->checkMate(), 2);

  auto r = startBoard();
  play(*r, "g1f3 g8f6 f3g1 f6g8");
  EXPECT_FALSE(r->isTwoFoldRepetition());
  play(*r, "g1f3 g8f6 f3g1 f6g8");
  EXPECT_TRUE(r->isTwoFoldRepetition());
  EXPECT_TRUE(r->isDrawByRepetition());

  // 102 moves, the last 100 without pawn move or capture (the first two are pawn moves).
  auto f = startBoard();
  play(*f, "e2e4 e7e5");
  const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 99; ++i) play(*f, shuffle[i % 4]);
  EXPECT_FALSE(f->isDrawByFiftyMoves());  // 101 moves
  play(*f, shuffle[99 % 4]);
  EXPECT_TRUE(f->isDrawByFiftyMoves());

  struct Material {
    const char* fen;
    bool insufficient;
    bool noMate;
  } material[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, true},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true, true},
      {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", true, false},      // opposite colours: mate possible
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false, false},
      {"4k1b1/8/8/8/8/8/8/4KB2 w - - 0 1", true, true},      // bishops on one colour
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", true, false},
      {"4kb2/8/8/8/8/8/8/3NKN2 w - - 0 1", true, false},
      {"4k3/8/8/8/8/8/8/3NKB2 w - - 0 1", false, false},
      {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", true, false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, false},
  };
  for (const auto& m : material) {
    auto p = boardFrom(m.fen);
    EXPECT_EQ(p->isDrawByInsufMat(), m.insufficient) << m.fen;
    EXPECT_EQ(p->noMatePossible(), m.noMate) << m.fen;
  }
}

// Both conditions of the filter: who can take the checker (step 1) and
// whether the king has a flight square (step 2).
TEST(MateAndDraw, PotentialCheckmateConditions) {
  struct Case {
    const char* fen;
    int row, col;  // the checking piece
    bool expected;
  } cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 8, 3, true},      // only the king takes, and the queen is defended
      {"k7/1Q6/8/8/8/8/8/7K b - - 0 1", 8, 3, false},      // the checker is not defended
      {"k2n4/1Q6/1K6/8/8/8/8/8 b - - 0 1", 8, 3, false},   // a knight takes too (two attackers)
      {"k7/8/8/4b3/8/8/8/R6K b - - 0 1", 2, 2, false},     // a bishop takes the distant checker
      {"6rk/5Npp/8/8/8/8/8/7K b - - 0 1", 8, 7, true},     // smothered: no taker, no flight
      {"6rk/5NpP/8/8/8/8/8/7K b - - 0 1", 8, 7, false},    // the king may take an undefended pawn
      {"6rk/5Np1/8/8/8/8/8/7K b - - 0 1", 8, 7, false},    // h7 empty and unattacked
  };
  for (const auto& c : cases) EXPECT_EQ(boardFrom(c.fen)->potentialCheckmate(c.row, c.col), c.expected) << c.fen;
  EXPECT_EQ(boardFrom("6rk/5Npp/8/8/8/8/8/7K b - - 0 1")->checkMate(), 1);
}

TEST(MateAndDraw, RepetitionAndFiftyMoveBoundaries) {
  // Seven moves with the position after move 3 repeated: too short a line.
  auto r = startBoard();
  play(*r, "e2e4 e7e5 d2d3 g8f6 g1f3 f6g8 f3g1");
  EXPECT_FALSE(r->isTwoFoldRepetition());
  // Eight moves, the position after move 4 seen once before.
  play(*r, "g8f6");
  EXPECT_TRUE(r->isTwoFoldRepetition());
  EXPECT_FALSE(r->isDrawByRepetition());
  play(*r, "g1f3 f6g8 f3g1 g8f6");
  EXPECT_TRUE(r->isDrawByRepetition());

  // A capture as the 100th move from the end keeps the count from starting;
  // one more quiet move pushes it out of the window.
  auto f = startBoard();
  play(*f, "b1c3 d7d5 c3d5");
  const char* shuffle[4] = {"g8f6", "g1f3", "f6g8", "f3g1"};
  for (int i = 0; i < 99; ++i) play(*f, shuffle[i % 4]);
  ASSERT_EQ(f->movelist.size(), 102u);
  EXPECT_FALSE(f->isDrawByFiftyMoves());
  play(*f, shuffle[99 % 4]);
  EXPECT_TRUE(f->isDrawByFiftyMoves());
}

TEST(MateAndDraw, PotentialCheckmateFilter) {
  // Back-rank mate by a rook: the square behind the king on the rook's line
  // reads as a flight square, so the filter says no.
  auto b = boardFrom("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_FALSE(b->potentialCheckmate(9, 2));
  EXPECT_EQ(b->checkMate(), 1);
  // The king has a free, unattacked neighbour.
  auto f = boardFrom("6k1/8/8/8/8/8/8/R5K1 b - - 0 1");
  EXPECT_FALSE(f->potentialCheckmate(2, 2));
  // Queen mate supported by the king: only the king could take, and it is defended.
  auto q = boardFrom("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
  EXPECT_TRUE(q->potentialCheckmate(8, 3));
}

TEST(Fen, MalformedInputIsRefused) {
  const char* bad[] = {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w",
                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x", "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
                       "8/8/8/8/8/8/8/8 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
                       "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"};
  for (const char* fen : bad) {
    auto b = startBoard();
    std::string error;
    EXPECT_FALSE(b->setPosition(fen, &error)) << fen;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(b->legalMoves().size(), 20u) << "a refused FEN leaves the start position";
  }
}

// A game position's two counters are whole numbers of at most six digits,
// the fields separated by any blanks; a sign, a fraction or a seventh digit
// refuses the FEN and leaves the start position.
TEST(Fen, GamePositionCountersAreWholeNumbersOfSixDigits) {
  struct Case {
    const char* fen;
    bool accepted;
    int movenr;  // when accepted
  } cases[] = {
      {"8/8/4k3/8/8/4K3/8/8 b - - 10 30", true, 60},
      {"8/8/4k3/8/8/4K3/8/8\tb\t-  -\t10\r30", true, 60},
      {"8/8/4k3/8/8/4K3/8/8 b - - 000010 000030", true, 60},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 999999", true, Chessboard::FEN_HISTORY_CAP + 1},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 0", true, 1},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 1234567", false, 0},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 99999999999999999999", false, 0},
      {"8/8/4k3/8/8/4K3/8/8 w - - -1 1", false, 0},
      {"8/8/4k3/8/8/4K3/8/8 w - - +1 1", false, 0},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 1.5", false, 0},
      {"8/8/4k3/8/8/4K3/8/8 w - - 0x1 1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    auto b = startBoard();
    std::string error;
    ASSERT_EQ(b->setGamePosition(c.fen, &error), c.accepted) << error;
    if (c.accepted) {
      EXPECT_EQ(b->movenr, c.movenr);
    } else {
      EXPECT_NE(error.find("the move counters must be whole numbers"), std::string::npos) << error;
      EXPECT_EQ(b->legalMoves().size(), 20u);
    }
  }
}

// Material no game can reach is refused; everything up to the limits is
// accepted, and every accepted position's moves fit the move arrays.
TEST(Fen, UnreachableMaterialIsRefused) {
  struct Case {
    const char* fen;
    const char* error;  // part of the message, "" when accepted
  } cases[] = {
      // 25 queens: 262 moves would overflow every move array.
      {"QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/QQ5Q/pp5Q/kBQQQKQQ w - - 0 1", "White has 27 pieces; a side has at most 16"},
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "White has 9 pawns; a side has at most 8"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "Black has 9 pawns; a side has at most 8"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNQ w Qkq - 0 1", "White has 1 pieces beyond one queen, two rooks, two bishops and two knights, but only 0 missing pawns"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNQ w Qkq - 0 1", ""},                // h-pawn promoted
      {"rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPP1/RNBQKBNQ w Qkq - 0 1", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPP2/RNBQKBNN w Qkq - 0 1", ""},                 // knight, one spare pawn
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBBKBNN w Q - 0 1", "White has 2 pieces beyond"},
      {"r1b1kbnr/pppppppp/8/8/8/8/8/4K3 w kq - 0 1", ""},
      {"rnnnkbbb/1ppppppp/8/8/8/8/8/4K3 w - - 0 1", "Black has 2 pieces beyond"},
      {"rnnnkbbb/2pppppp/8/8/8/8/8/4K3 w - - 0 1", ""},
      // Nine queens, two rooks, two bishops, two knights and no pawn: the limit.
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", ""},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNNQKB1 w - - 0 1", "White has 17 pieces"},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kB2QKB1 w - - 0 1", "White has 9 pieces beyond"},
  };
  for (const auto& c : cases) {
    auto b = startBoard();
    std::string error;
    const bool accepted = b->setPosition(c.fen, &error);
    EXPECT_EQ(accepted, *c.error == '\0') << c.fen << ": " << error;
    if (!accepted) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // The most moves a position can have, and room for them in every form.
  auto b = boardFrom("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  Move* list[Chessboard::MAX_LEGAL_MOVES + 1];
  EXPECT_EQ(b->legalMoves(list), Chessboard::MAX_LEGAL_MOVES);
  EXPECT_EQ(list[Chessboard::MAX_LEGAL_MOVES], nullptr);
  EXPECT_EQ(b->legalMoves().size(), 218u);
  EXPECT_EQ(b->checkMate(), 0);
  EXPECT_EQ(perft(*b, 3), 19073u);  // stockfish agrees
}

}  // namespace
}  // namespace orv
