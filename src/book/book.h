#pragma once
// The opening book: position keys to weighted candidate moves, read once
// from a file when the engine is built, probed at the start of each search.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/move.h"
#include "hashing/hashtable64.h"

namespace orv {

class Chessboard;

class Book {
 public:
  // One position's list; each move's `score` is its weight. The moves are
  // the book's own records (not the board's shared instances).
  using MoveList = std::vector<Move*>;

  struct Hit {
    Move* move = nullptr;   // the board's own shared legal move
    float weight = 0.0f;    // the book weight of the drawn move
    explicit operator bool() const { return move != nullptr; }
  };

  Book();
  ~Book();

  // Prints "reading bookfile: <file>..." and then "done." or
  // "ERROR: Could not read<file>"; on failure there is no book.
  bool load(const std::string& file);
  [[nodiscard]] bool loaded() const;

  // The weighted draw over a list (see book.cpp); `draw(n)` returns a
  // uniform integer in [0, n). Null for an empty list or a non-positive total.
  static Move* chooseBookMove(const MoveList& list, const std::function<int(int)>& draw);

  // Looks the board's position up and draws a move; returns the matching
  // move of the board's legal-move list, or an empty hit (no book, position
  // not in the book, nothing drawable, or the drawn move is not legal here).
  Hit probe(Chessboard& cb, std::mt19937& generator);

  // "1 1 1 1" + text form + " (" + weight + ")".
  [[nodiscard]] static std::string bookLine(const Move& move, float weight);

  // Positions with movenr 1..LAST_MOVENR are looked up (White's first
  // twelve moves, Black's first eleven).
  static constexpr int LAST_MOVENR = 23;

  // The list stored under a key, or null (no book, or key absent).
  [[nodiscard]] const MoveList* find(int64_t key) const;
  [[nodiscard]] int positions() const;
  [[nodiscard]] int moves() const;

 private:
  struct Data;
  std::unique_ptr<Data> data;
};

}  // namespace orv
