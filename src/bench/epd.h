#pragma once
// Test suites in EPD: a position (four FEN fields) and operations such as
// `bm Qxf7+;` `am Nxe5;` `id "WAC.001";`. Moves are in SAN, read against the
// board's legal moves.
#include <string>
#include <vector>

namespace orv {

class Chessboard;
class Orv;
struct Move;

struct EpdRecord {
  std::string fen;                 // the four fields plus "0 1"
  std::vector<std::string> bm;     // best moves (SAN)
  std::vector<std::string> am;     // moves to avoid (SAN)
  std::string id;
};

// Parses one line. Returns false for a line to skip: `error` is empty for a
// blank or comment line and says what is wrong otherwise.
bool parseEpdLine(const std::string& line, EpdRecord& out, std::string& error);

// The legal move of cb that the SAN text names (piece letter, file and/or
// rank disambiguation, x, =Q or Q promotion, + # ! ? marks, O-O, O-O-O,
// 0-0), or nullptr when it names none or more than one.
Move* findSanMove(Chessboard& cb, const std::string& san);

struct EpdOutcome {
  std::string error;     // non-empty: the position was not searched
  std::string found;     // the engine's move, coordinate notation
  std::string expected;  // "bm ..." / "am ..." as given
  bool solved = false;
};

// Sets the position up and searches it to `depth`, or for about `movetime`
// ms when that is positive.
EpdOutcome searchEpd(Orv& engine, Chessboard& board, const EpdRecord& rec, int depth, int movetime);

}  // namespace orv
