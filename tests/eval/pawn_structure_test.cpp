#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "eval/pawn_structure.h"

namespace orv {
namespace {

using Grid = char[12][12];

// The summary as the rules state it: one plain scan of the 64 squares, then
// the passed test on the front pawns of each file.
PawnFiles plainSummary(const Grid& board) {
  PawnFiles s;
  for (int f = 0; f < 8; ++f) s.bpawnsrow[f] = 9;
  for (int row = 2; row <= 9; ++row) {
    for (int col = 2; col <= 9; ++col) {
      const int f = col - 2;
      if (board[row][col] == 'p') {
        s.wpawnsrow[f] = std::max(s.wpawnsrow[f], row);
        ++s.wpawnscol[f];
        ++s.wpawnsum;
      } else if (board[row][col] == 'P') {
        s.bpawnsrow[f] = std::min(s.bpawnsrow[f], row);
        ++s.bpawnscol[f];
        ++s.bpawnsum;
      }
    }
  }
  for (int f = 0; f < 8; ++f) {
    bool w = s.wpawnscol[f] > 0 && s.bpawnscol[f] == 0;
    bool b = s.bpawnscol[f] > 0 && s.wpawnscol[f] == 0;
    for (int g : {f - 1, f + 1}) {
      if (g < 0 || g > 7) continue;
      if (s.bpawnscol[g] != 0 && s.wpawnsrow[f] < s.bpawnsrow[g]) w = false;
      if (s.wpawnscol[g] != 0 && s.wpawnsrow[g] < s.bpawnsrow[f]) b = false;
    }
    s.wpassedpawns[f] = w;
    s.bpassedpawns[f] = b;
  }
  // The per-file term sets, straight from their definitions.
  for (int f = 0; f < 8; ++f) {
    const auto bit = static_cast<uint8_t>(1u << f);
    if (s.wpassedpawns[f]) s.wpassed |= bit;
    if (s.bpassedpawns[f]) s.bpassed |= bit;
    if (s.wpawnscol[f] == 2) s.wdoubled |= bit;
    if (s.bpawnscol[f] == 2) s.bdoubled |= bit;
    if (s.wpawnscol[f] > 2) s.wtripled |= bit;
    if (s.bpawnscol[f] > 2) s.btripled |= bit;
    if (f == 0 || f == 7) continue;
    if (s.wpawnscol[f] > 0) {
      const int L = s.wpawnscol[f - 1], R = s.wpawnscol[f + 1];
      if (L == 0 && R == 0) s.wisolated |= bit;
      if (L == 0 && R == 1 && s.wpawnsrow[f] < s.wpawnsrow[f + 1]) s.wbackward |= bit;
      if (R == 0 && L == 1 && s.wpawnsrow[f] < s.wpawnsrow[f - 1]) s.wbackward |= bit;
    }
    if (s.bpawnscol[f] > 0) {
      const int L = s.bpawnscol[f - 1], R = s.bpawnscol[f + 1];
      if (L == 0 && R == 0) s.bisolated |= bit;
      if (L == 0 && R == 1 && s.bpawnsrow[f + 1] < s.bpawnsrow[f]) s.bbackward |= bit;
      if (R == 0 && L == 1 && s.bpawnsrow[f - 1] < s.bpawnsrow[f]) s.bbackward |= bit;
    }
  }
  s.termFiles = s.wdoubled | s.wtripled | s.wisolated | s.wbackward | s.wpassed | s.bdoubled | s.btripled |
                s.bisolated | s.bbackward | s.bpassed;
  return s;
}

void expectSame(const PawnFiles& got, const PawnFiles& want) {
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(got.wpawnscol[f], want.wpawnscol[f]);
    EXPECT_EQ(got.bpawnscol[f], want.bpawnscol[f]);
    EXPECT_EQ(got.wpawnsrow[f], want.wpawnsrow[f]);
    EXPECT_EQ(got.bpawnsrow[f], want.bpawnsrow[f]);
    EXPECT_EQ(got.wpassedpawns[f], want.wpassedpawns[f]);
    EXPECT_EQ(got.bpassedpawns[f], want.bpassedpawns[f]);
  }
  EXPECT_EQ(got.wpawnsum, want.wpawnsum);
  EXPECT_EQ(got.bpawnsum, want.bpawnsum);
  const std::pair<uint8_t PawnFiles::*, const char*> sets[] = {
      {&PawnFiles::wdoubled, "wdoubled"},   {&PawnFiles::wtripled, "wtripled"},   {&PawnFiles::wisolated, "wisolated"},
      {&PawnFiles::wbackward, "wbackward"}, {&PawnFiles::wpassed, "wpassed"},     {&PawnFiles::bdoubled, "bdoubled"},
      {&PawnFiles::btripled, "btripled"},   {&PawnFiles::bisolated, "bisolated"}, {&PawnFiles::bbackward, "bbackward"},
      {&PawnFiles::bpassed, "bpassed"},     {&PawnFiles::termFiles, "termFiles"}};
  for (const auto& [set, name] : sets) EXPECT_EQ(int{got.*set}, int{want.*set}) << name;
}

// Random grids: pawns of both colours anywhere on the 64 squares (back ranks
// included), other letters in between. Far more placements than the table
// has entries, so entries are replaced, and every grid is asked for twice,
// the second time after many others, so remembered summaries are read back.
// Every odd grid keeps the previous grid's pawns of one colour and moves one
// pawn of the other, so a table that looked at one colour only is caught.
TEST(PawnStructure, RememberedSummariesMatchAPlainScan) {
  static const char letters[] = "pppPPP......nbrqNBRQk";
  std::mt19937 rng(20240611);
  constexpr int GRIDS = 3 * PawnStructure::TABLE_SIZE;
  auto grids = std::make_unique<Grid[]>(GRIDS);
  for (int i = 0; i < GRIDS; ++i) {
    std::memset(grids[i], '+', sizeof(Grid));
    // A sparse share of grids keeps the few-pawn placements of endings.
    const unsigned kinds = i % 4 == 0 ? 8 : sizeof letters - 1;
    for (int row = 2; row <= 9; ++row)
      for (int col = 2; col <= 9; ++col) {
        const unsigned pick = rng() % 24;
        grids[i][row][col] = pick < kinds ? letters[pick] : '.';
      }
    if (i % 2 == 1) {
      std::memcpy(grids[i], grids[i - 1], sizeof(Grid));
      const char mover = i % 4 == 1 ? 'P' : 'p';
      for (int row = 2; row <= 9; ++row)
        for (int col = 2; col <= 9; ++col)
          if (grids[i][row][col] == mover) {
            grids[i][row][col] = '.';
            row = col = 10;  // one pawn is enough
          }
    }
  }
  auto ps = std::make_unique<PawnStructure>();
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < GRIDS; ++i) {
      ps->update(grids[i]);
      SCOPED_TRACE(i);
      expectSame(*ps, plainSummary(grids[i]));
      if (HasFailure()) return;
    }
  }
}

// An empty grid with pawns on the given squares (0 = a1 .. 63 = h8).
std::unique_ptr<Grid[]> pawnsOn(std::initializer_list<std::pair<int, char>> pawns) {
  auto g = std::make_unique<Grid[]>(1);
  std::memset(g[0], '+', sizeof(Grid));
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) g[0][row][col] = '.';
  for (const auto& [square, letter] : pawns) g[0][2 + square / 8][2 + square % 8] = letter;
  return g;
}

// Two placements that fall on the same table entry, asked for alternately:
// each must still get its own summary. They share one side's pawn (a2) and
// differ in the other side's, once for each colour.
TEST(PawnStructure, PlacementsSharingAnEntryAreToldApart) {
  for (const char fixed : {'p', 'P'}) {
    const char varied = fixed == 'p' ? 'P' : 'p';
    SCOPED_TRACE(fixed);
    auto first = pawnsOn({{8, fixed}, {48, varied}});
    const int wanted = PawnStructure::slotOf(pawnPlacement(first[0]));
    std::unique_ptr<Grid[]> second;
    for (int a = 17; a < 64 && !second; ++a)
      for (int b = a + 1; b < 64 && !second; ++b)
        for (int c = b + 1; c < 64 && !second; ++c) {
          auto g = pawnsOn({{8, fixed}, {a, varied}, {b, varied}, {c, varied}});
          if (PawnStructure::slotOf(pawnPlacement(g[0])) == wanted) second = std::move(g);
        }
    ASSERT_TRUE(second);
    auto ps = std::make_unique<PawnStructure>();
    for (int round = 0; round < 2; ++round) {
      ps->update(first[0]);
      expectSame(*ps, plainSummary(first[0]));
      ps->update(second[0]);
      expectSame(*ps, plainSummary(second[0]));
    }
  }
}

// The word placement: bit 8 * (row - 2) + (column - 2), a1 = 0, h8 = 63.
TEST(PawnStructure, PlacementWords) {
  Grid board;
  std::memset(board, '+', sizeof board);
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) board[row][col] = '.';
  board[2][2] = 'p';  // a1
  board[9][9] = 'P';  // h8
  board[3][6] = 'p';  // e2
  board[8][6] = 'P';  // e7
  const PawnPlacement p = pawnPlacement(board);
  EXPECT_EQ(p.white, 0x0000000000001001ULL);
  EXPECT_EQ(p.black, 0x8010000000000000ULL);
}

// The square sets read from a grid: each letter's squares and the rooks,
// knights and bishops of both colours, against a plain loop over random grids
// (the frame holds letters too, which must not leak in).
TEST(GridSquares, SetsMatchAPlainScan) {
  static const char letters[] = "pnbrqkPNBRQK..+";
  std::mt19937 rng(77);
  for (int i = 0; i < 200; ++i) {
    Grid board;
    for (int row = 0; row < 12; ++row)
      for (int col = 0; col < 12; ++col) board[row][col] = letters[rng() % (sizeof letters - 1)];
    const GridSquares squares(board);
    uint64_t pieces = 0;
    for (int s = 0; s < 64; ++s) {
      const char c = board[2 + s / 8][2 + s % 8];
      if (c == 'r' || c == 'n' || c == 'b' || c == 'R' || c == 'N' || c == 'B') pieces |= uint64_t{1} << s;
    }
    EXPECT_EQ(squares.minorsAndRooks(), pieces) << i;
    for (const char letter : std::string("pnbrqkPNBRQK.+")) {
      uint64_t want = 0;
      for (int s = 0; s < 64; ++s)
        if (board[2 + s / 8][2 + s % 8] == letter) want |= uint64_t{1} << s;
      EXPECT_EQ(squares.holding(letter), want) << i << " " << letter;
    }
  }
}

}  // namespace
}  // namespace orv
