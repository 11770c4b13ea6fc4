#pragma once
// The tuner's positions: the data lines it reads, and the quiet positions
// (leaves) it fits the weights on.
//
// A data line is
//     <FEN, 4 to 6 fields> | <result: 1-0, 0-1 or 1/2-1/2> | <score>
// where the score is the search's, in centipawns from White's view, a
// whole number. Lines starting with '#' are remarks, blank lines are
// skipped; every other line must be printable ASCII (tabs allowed, a
// carriage return may end it) and at most DATA_LINE_MAX bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eval/pawn_structure.h"
#include "eval/weights.h"

namespace orv {

class Chessboard;
struct Move;

inline constexpr std::size_t DATA_LINE_MAX = 512;
// A search score this large or larger in size (centipawns) is a mate score.
inline constexpr int32_t MATE_SCORE_CP = 10000;

// One data line, read.
struct DataLine {
  std::string fen;
  float result = 0.5f;  // 1, 0.5 or 0: White's score
  int32_t score = 0;    // centipawns, White's view
};

enum class LineKind { Data, Skip, Bad };
// Reads one line (without its '\n'): Data fills `out`, Skip is a remark or
// a blank line, Bad puts the reason in `why`. The FEN is only split into
// its fields here; the board judges it (setGamePosition).
LineKind parseDataLine(std::string_view line, DataLine& out, std::string& why);

// A quiet position: the board after the capture line the quiescence search
// prefers, with what the evaluation reads besides the pieces.
struct Leaf {
  std::array<char, 64> squares{};  // board letters (White lower case), a1 b1 .. h8
  uint8_t flags = 0;               // see the LEAF_ constants
  float result = 0.5f;             // White's score of the game (a fraction in tests)
};
inline constexpr uint8_t LEAF_WHITE_TO_MOVE = 1;
inline constexpr uint8_t LEAF_WHITE_SHORT = 2;
inline constexpr uint8_t LEAF_WHITE_LONG = 4;
inline constexpr uint8_t LEAF_BLACK_SHORT = 8;
inline constexpr uint8_t LEAF_BLACK_LONG = 16;
inline constexpr uint8_t LEAF_LATE = 32;          // more than 20 positions into the game
inline constexpr uint8_t LEAF_TOPCALLER_WHITE = 64;  // White moved in the data position

// Resolves positions to leaves with one board.
class LeafMaker {
 public:
  // `board` is the board to work on (its position is overwritten);
  // `weights` the ones the quiescence search stands pat with.
  LeafMaker(Chessboard& board, const EvalWeights& weights) : board_(board), weights_(weights) {}
  enum class Outcome { Leaf, BadFen, InCheck, MateScore };
  // Sets up line.fen, and unless it is refused, in check or scored as a
  // mate, resolves it by a capture-only alpha-beta quiescence search
  // (stand pat on the evaluation, the board's good captures, most
  // valuable victim first) and stores the principal line's last position
  // in `out`. `why` gets a bad FEN's reason.
  Outcome make(const DataLine& line, Leaf& out, std::string& why);
  // The same for the position on the board now (result given). Returns
  // the quiescence score, side to move's view: the leaf's evaluation.
  float resolveBoard(float result, Leaf& out);

 private:
  static constexpr int MAX_Q = 32;
  float quiesce(float alpha, float beta, int ply);
  Chessboard& board_;
  const EvalWeights& weights_;
  PawnStructure ps_;
  bool topcaller_ = true;
  std::array<std::array<Move*, 256>, MAX_Q> lists_{};
  std::array<std::array<Move*, MAX_Q>, MAX_Q + 1> pv_{};
  std::array<int, MAX_Q + 1> pvLength_{};
};

// What reading data files came to, added up over the files.
struct DataCounts {
  int64_t lines = 0;      // every line, remarks and blanks too
  int64_t positions = 0;  // data lines whose position the board took
  int64_t bad = 0;        // lines skipped as damaged (text or position)
  int64_t inCheck = 0;    // positions dropped: the side to move is in check
  int64_t mate = 0;       // positions dropped: the search score is a mate
  int64_t used = 0;       // leaves made
  std::vector<std::string> firstBad;  // "FILE line N: reason" of the first few damaged lines
};
inline constexpr std::size_t BAD_LINES_SHOWN = 5;

// Reads one data file, appending a leaf for each usable position. False
// (and `error`) when the file cannot be read or holds no good data line.
bool readDataFile(const std::string& path, LeafMaker& maker, std::vector<Leaf>& leaves, DataCounts& counts,
                  std::string& error);

// The FEN that sets a leaf up again (setGamePosition), with the move
// counters standing for its lateness.
[[nodiscard]] std::string leafFen(const Leaf& leaf);
// Sets the board to the leaf; false if the board refuses it (never for a
// leaf made by LeafMaker).
bool setLeaf(Chessboard& board, const Leaf& leaf);
// The leaf's evaluation with `w`, in pawns from White's view (board and ps
// are working storage).
[[nodiscard]] float leafEval(Chessboard& board, PawnStructure& ps, const Leaf& leaf, const EvalWeights& w);
// The same with the board already set to the leaf (setLeaf), to evaluate one
// leaf under several weight vectors.
[[nodiscard]] float setLeafEval(const Chessboard& board, PawnStructure& ps, const Leaf& leaf, const EvalWeights& w);

}  // namespace orv
