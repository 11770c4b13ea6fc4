#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "board/perft.h"

namespace orv::test {

inline std::unique_ptr<Chessboard> startBoard() { return std::make_unique<Chessboard>(ORV_RUN_DIR); }

inline std::unique_ptr<Chessboard> boardFrom(const std::string& fen) {
  auto b = startBoard();
  std::string error;
  EXPECT_TRUE(b->setPosition(fen, &error)) << error;
  return b;
}

// The legal move with this coordinate text, or null.
inline Move* findMove(Chessboard& b, const std::string& text) {
  for (Move* m : b.legalMoves())
    if (coordinateText(*m) == text) return m;
  return nullptr;
}

// Plays a blank-separated list of coordinate moves; fails the test on an illegal one.
inline void play(Chessboard& b, const std::string& moves) {
  std::istringstream in(moves);
  std::string text;
  while (in >> text) {
    Move* m = findMove(b, text);
    ASSERT_NE(m, nullptr) << "illegal move " << text << b.toString();
    ASSERT_TRUE(b.doMove(m)) << text;
  }
}

inline std::string texts(const std::vector<Move*>& moves) {
  std::string s;
  for (const Move* m : moves) s += (s.empty() ? "" : " ") + coordinateText(*m);
  return s;
}

}  // namespace orv::test
