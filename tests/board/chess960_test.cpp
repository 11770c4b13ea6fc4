// Chess960 on the board: the start positions by number, castling rights in
// X-FEN and Shredder-FEN, castling of every geometry (make, take-back, key,
// legality through attacked squares) and perft counts checked with Debian's
// stockfish (UCI_Chess960 on; tools/perft960_oracle.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board/board_check.h"
#include "board/castling.h"
#include "board/chess960.h"
#include "board/fen_text.h"
#include "board_helpers.h"
#include "hashing/zobrist.h"

namespace orv::test {
namespace {

std::unique_ptr<Chessboard> board960(const std::string& fen) {
  auto b = startBoard();
  b->chess960 = true;
  std::string error;
  EXPECT_TRUE(b->setPosition(fen, &error)) << error;
  return b;
}

std::string field(const std::string& fen, int index) {
  std::istringstream in(fen);
  std::string word;
  for (int i = 0; i <= index; ++i) in >> word;
  return word;
}

TEST(Chess960, StartPositionsByTheirStandardNumbers) {
  EXPECT_EQ(chess960BackRank(0), "BBQNNRKR");
  EXPECT_EQ(chess960BackRank(518), "RNBQKBNR");
  EXPECT_EQ(chess960BackRank(959), "RKRNNQBB");
  EXPECT_EQ(chess960BackRank(-1), "");
  EXPECT_EQ(chess960BackRank(960), "");
  EXPECT_EQ(chess960StartFen(518), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  std::set<std::string> seen;
  auto b = startBoard();
  b->chess960 = true;
  for (int n = 0; n < CHESS960_POSITIONS; ++n) {
    const std::string r = chess960BackRank(n);
    SCOPED_TRACE(std::to_string(n) + " " + r);
    ASSERT_EQ(r.size(), 8u);
    // Bishops on squares of both colours, the king between the rooks.
    const auto b1 = r.find('B'), b2 = r.rfind('B');
    EXPECT_NE(b1 % 2, b2 % 2);
    EXPECT_LT(r.find('R'), r.find('K'));
    EXPECT_GT(r.rfind('R'), r.find('K'));
    std::string sorted = r;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "BBKNNQRR");
    EXPECT_EQ(chess960Number(r), n);
    seen.insert(r);
    // Every start is a position the board plays, with all four rights.
    std::string error;
    ASSERT_TRUE(b->setPosition(chess960StartFen(n), &error)) << error;
    EXPECT_EQ(field(fenText(*b), 2), "KQkq");
    const char outer = static_cast<char>('a' + r.rfind('R')), inner = static_cast<char>('a' + r.find('R'));
    const std::string shredder = {static_cast<char>(outer - 'a' + 'A'), static_cast<char>(inner - 'a' + 'A'), outer, inner};
    EXPECT_EQ(field(fenText(*b, CastlingNotation::Shredder), 2), shredder);
  }
  EXPECT_EQ(seen.size(), 960u);
}

// Counts from Debian's stockfish 16 (UCI_Chess960 on) at depth 4, one
// position per castling geometry (tools/chess960_geometries.fen).
TEST(Chess960, PerftOfEveryCastlingGeometryMatchesTheOracle) {
  const struct {
    const char* fen;
    uint64_t nodes;
  } cases[] = {
      {"k7/8/8/8/8/8/8/4RKR1 w GE - 0 1", 8062},                        // the rook stands where the king lands
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR w HAga - 0 1", 223399},              // the king already on g1
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR b HAga - 0 1", 226082},              // b8 to g8 where the rook stood
      {"4k3/8/8/8/8/8/8/3RKR2 w FD - 0 1", 4004},                       // both rooks already on their squares
      {"3rkr2/8/8/8/8/8/8/4K3 b fd - 0 1", 4004},
      {"4k3/8/8/8/8/8/8/R1K4R w HA - 0 1", 17513},                      // the king already on c1
      {"1r2k2r/1p6/8/8/8/8/1P6/RK5R w HAhb - 0 1", 238651},             // king and rook side by side
      {"4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", 137070},                    // the rook shields c1 from a1
      {"Q1rk3r/8/8/8/8/8/8/4K3 b hc - 0 1", 126521},
      {"1r2k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", 119177},
      {"r3k1r1/8/8/8/8/8/8/R3K1R1 w Ga - 0 1", 264968},                 // rights on one side only
      {"1rk3r1/8/8/8/8/8/8/4K3 b gb - 0 1", 14632},
      {"4k3/8/8/8/8/8/8/RN2K2R w HA - 0 1", 18546},                     // a knight in the rook's way
      {"4k3/8/8/8/8/8/4r3/R3K2R w HA - 0 1", 12032},                    // in check
      {"2r1k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", 88712},                    // c1 attacked: neither side
      {"5k2/8/8/8/8/8/8/4RK1R w HE - 0 1", 9286},
      {"4k3/8/8/8/8/8/8/5RKR w HF - 0 1", 9918},                        // the other rook on f1
      {"rkr5/8/8/8/8/8/8/5RKR b ca - 0 1", 225752},
      {"3k4/8/8/8/8/8/8/QRK4R w HB - 0 1", 26249},
      {"4k3/8/8/8/8/8/6b1/RK5R w HA - 0 1", 89892},                     // f1 attacked: the long side only
      {"r1k4r/8/8/8/8/8/8/6K1 b ha - 0 1", 10722},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    auto b = board960(c.fen);
    const std::string before = fenText(*b, CastlingNotation::Shredder);
    EXPECT_EQ(perft(*b, 4), c.nodes);
    EXPECT_EQ(fenText(*b, CastlingNotation::Shredder), before);
    EXPECT_EQ(boardInconsistency(*b), nullptr);
  }
}

// Every castling of a geometry: where king and rook land, the rights left,
// the key against a full key of the grid, the self-check, and a take-back
// that restores the FEN and the key.
TEST(Chess960, EveryCastlingMakesAndTakesBackExactly) {
  const struct {
    const char* fen;
    const char* move;      // the king taking its rook
    const char* after;     // the back rank after it, file a to h
    const char* rights;    // the castling field after it (X-FEN)
  } cases[] = {
      {"k7/8/8/8/8/8/8/4RKR1 w GE - 0 1", "f1g1", "....RRK.", "-"},        // king and rook swap
      {"k7/8/8/8/8/8/8/4RKR1 w GE - 0 1", "f1e1", "..KR..R.", "-"},
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR w HAga - 0 1", "g1h1", "R....RK.", "kq"},  // the king stays
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR w HAga - 0 1", "g1a1", "..KR...R", "kq"},
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR b HAga - 0 1", "b8g8", "r....rk.", "KQ"},  // lands where its rook stood
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR b HAga - 0 1", "b8a8", "..kr..r.", "KQ"},  // moves right, long
      {"4k3/8/8/8/8/8/8/3RKR2 w FD - 0 1", "e1f1", "...R.RK.", "-"},          // the rook stays
      {"4k3/8/8/8/8/8/8/3RKR2 w FD - 0 1", "e1d1", "..KR.R..", "-"},
      {"4k3/8/8/8/8/8/8/R1K4R w HA - 0 1", "c1a1", "..KR...R", "-"},          // the king stays on c1
      {"4k3/8/8/8/8/8/8/R1K4R w HA - 0 1", "c1h1", "R....RK.", "-"},
      {"1r2k2r/1p6/8/8/8/8/1P6/RK5R w HAhb - 0 1", "b1a1", "..KR...R", "kq"},
      {"r1k4r/8/8/8/8/8/8/6K1 b ha - 0 1", "c8h8", "r....rk.", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    auto b = board960(c.fen);
    const std::string before = fenText(*b, CastlingNotation::Shredder);
    const int64_t keyBefore = b->getHashKey();
    Move* m = findMove(*b, c.move);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->castle);
    // The quick test of a stored move (the classic search's line) knows it
    // fits, wherever its king lands; the other side's castling does not.
    EXPECT_TRUE(b->isLegalMove(m));
    const bool white = b->wturn;
    ASSERT_TRUE(b->doMove(m));
    std::string rank;
    const int row = white ? 2 : 9;
    for (int col = 2; col <= 9; ++col) {
      const char p = b->board[row][col];
      rank += p == '.' ? '.' : static_cast<char>(white ? p - 'a' + 'A' : p - 'A' + 'a');
    }
    EXPECT_EQ(rank, c.after);
    EXPECT_EQ(field(fenText(*b), 2), c.rights);
    EXPECT_EQ(b->getHashKey(), hashKey(b->board, b->wturn));
    EXPECT_EQ(boardInconsistency(*b), nullptr);
    EXPECT_FALSE(b->isLegalMove(m));
    b->undoMove();
    EXPECT_EQ(fenText(*b, CastlingNotation::Shredder), before);
    EXPECT_EQ(b->getHashKey(), keyBefore);
    EXPECT_EQ(boardInconsistency(*b), nullptr);
  }
}

TEST(Chess960, CastlingNeverPassesOrLandsOnAnAttackedSquare) {
  const struct {
    const char* fen;
    const char* move;
    bool legal;
  } cases[] = {
      // The rook on b1 shields c1 from the queen on a1: once it leaves, the
      // king would stand in check. The short side is free.
      {"4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", "d1b1", false},
      {"4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", "d1h1", true},
      {"Q1rk3r/8/8/8/8/8/8/4K3 b hc - 0 1", "d8c8", false},
      {"Q1rk3r/8/8/8/8/8/8/4K3 b hc - 0 1", "d8h8", true},
      // An own queen behind the rook shields nothing dangerous.
      {"3k4/8/8/8/8/8/8/QRK4R w HB - 0 1", "c1b1", true},
      // The king passes f1, which the bishop on g2 attacks.
      {"4k3/8/8/8/8/8/6b1/RK5R w HA - 0 1", "b1h1", false},
      {"4k3/8/8/8/8/8/6b1/RK5R w HA - 0 1", "b1a1", true},
      // c1 attacked: the king crosses it either way.
      {"2r1k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", "b1a1", false},
      {"2r1k3/8/8/8/8/8/8/RK4R1 w GA - 0 1", "b1g1", false},
      // The rook may cross an attacked square (b1, attacked from b8).
      {"1r2k3/8/8/8/8/8/8/R3K3 w A - 0 1", "e1a1", true},
      // In check: no castling.
      {"4k3/8/8/8/8/8/4r3/R3K2R w HA - 0 1", "e1h1", false},
      // Another piece in the way of the rook.
      {"4k3/8/8/8/8/8/8/RN2K2R w HA - 0 1", "e1a1", false},
      {"4k3/8/8/8/8/8/8/5RKR w HF - 0 1", "g1h1", false},  // f1 holds the other rook
      {"4k3/8/8/8/8/8/8/5RKR w HF - 0 1", "g1f1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    auto b = board960(c.fen);
    Move* m = findMove(*b, c.move);
    EXPECT_EQ(m != nullptr, c.legal);
    // Both generation paths agree.
    Move* list[Chessboard::MOVE_LIST_SIZE];
    const int n = b->legalMoves(list);
    bool inArray = false;
    for (int i = 0; i < n; ++i) inArray = inArray || coordinateText(*list[i]) == c.move;
    EXPECT_EQ(inArray, c.legal);
  }
}

TEST(Chess960, CastlingFieldsReadInBothNotationsAndWrittenInEither) {
  const struct {
    const char* fen;
    const char* xfen;
    const char* shredder;
  } cases[] = {
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", "KQkq", "GEge"},
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", "KQkq", "GEge"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "KQkq", "HAha"},
      {"rk4r1/6p1/8/8/8/8/6P1/R5KR w Gq - 0 1", "q", "a"},  // X-FEN letters for Black's rooks
      // Two rooks on one side of the king: the inner one is named by its file.
      {"4k3/8/8/8/8/8/8/R2K1R1R w F - 0 1", "F", "F"},
      {"4k3/8/8/8/8/8/8/R2K1R1R w K - 0 1", "K", "H"},
      {"4k3/8/8/8/8/8/8/R2K1R1R w Fq - 0 1", "F", "F"},  // q names no rook of Black: dropped
      {"r2k1r1r/8/8/8/8/8/8/4K3 b fA - 0 1", "f", "f"},  // A: White's king is no castling king there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    auto b = board960(c.fen);
    EXPECT_EQ(field(fenText(*b), 2), c.xfen);
    EXPECT_EQ(field(fenText(*b, CastlingNotation::Shredder), 2), c.shredder);
    // Read back, each notation gives the same rights on the same rooks.
    for (const auto notation : {CastlingNotation::XFen, CastlingNotation::Shredder}) {
      auto again = board960(fenText(*b, notation));
      EXPECT_EQ(fenText(*again, CastlingNotation::Shredder), fenText(*b, CastlingNotation::Shredder));
      EXPECT_EQ(again->castling, b->castling);
    }
  }
  // Refused: a letter that is no file or right, and two rooks named for one side.
  for (const char* bad : {"4k3/8/8/8/8/8/8/R2K1R1R w X - 0 1", "4k3/8/8/8/8/8/8/R2K1R1R w FH - 0 1"}) {
    auto b = startBoard();
    b->chess960 = true;
    std::string error;
    EXPECT_FALSE(b->setPosition(bad, &error)) << bad;
    EXPECT_NE(error.find("castling"), std::string::npos) << error;
  }
}

TEST(Chess960, StandardChessReadsAndWritesCastlingAsBefore) {
  // Shredder letters are no standard FEN.
  auto standard = startBoard();
  std::string error;
  EXPECT_FALSE(standard->setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", &error));
  standard->reset();
  play(*standard, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
  Move* castle = findMove(*standard, "e1g1");
  ASSERT_NE(castle, nullptr);
  EXPECT_EQ(castle, standard->movetable.wsc);  // standard chess's own record
  EXPECT_EQ(findMove(*standard, "e1h1"), nullptr);
  // The same game under Chess960 rules castles by taking the rook, with
  // another record; "e1g1" is no castling there.
  auto fischer = board960(chess960StartFen(CHESS960_STANDARD_START));
  play(*fischer, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
  EXPECT_EQ(findMove(*fischer, "e1g1"), nullptr);
  Move* fischerCastle = findMove(*fischer, "e1h1");
  ASSERT_NE(fischerCastle, nullptr);
  EXPECT_TRUE(fischerCastle->chess960);
  EXPECT_EQ(orv::findMove(*fischer, "e1h1", 'q'), fischerCastle);
  EXPECT_EQ(orv::findMove(*fischer, "e1g1", 'q'), nullptr);
  // Both give the same position and the same key.
  ASSERT_TRUE(standard->doMove(castle));
  ASSERT_TRUE(fischer->doMove(fischerCastle));
  // (The move numbers differ: a FEN set-up starts with a made-up history.)
  for (int i = 0; i < 5; ++i) EXPECT_EQ(field(fenText(*standard), i), field(fenText(*fischer), i));
  EXPECT_EQ(standard->getHashKey(), fischer->getHashKey());
}

}  // namespace
}  // namespace orv::test
