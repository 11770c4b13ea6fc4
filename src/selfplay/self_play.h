#pragma once
// Games of Orv's strong search against itself, for fitting the evaluation
// weights: each game is fixed by its number alone (its opening, its random
// first plies, every search), so a run can stop and go on later and the
// same command always gives the same games.
//
// The data is plain text, one position a line:
//   <FEN> | <result> | <score>
// the result of the game the position came from (1-0, 0-1 or 1/2-1/2) and
// the search's score there in centipawns, White's view. A game's positions
// are followed by a remark line closing it:
//   # game <number> <result> <how it ended> <plies>
// and a line starting with '#' is a remark everywhere else too.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class Chessboard;
class Orv;

struct SelfPlayConfig {
  int64_t nodes = 10000;     // nodes a move (0: no limit; then depth must be set)
  int depth = 0;             // depth a move (0: no limit)
  int randomPlies = 4;       // legal moves drawn at random after the opening
  uint64_t seed = 1;
  int maxPlies = 400;        // a game this long is a draw
  // Adjudication: a game is won once the search scores this many
  // centipawns or more for the same side for `resignPlies` plies running,
  // and drawn after `drawAfterPly` once the score stays within `drawScore`
  // for `drawPlies` plies running.
  int resignScore = 1000;
  int resignPlies = 6;
  int drawAfterPly = 80;
  int drawScore = 10;
  int drawPlies = 20;
};

enum class GameResult { WhiteWins, Draw, BlackWins };
[[nodiscard]] const char* resultText(GameResult r);

struct SelfPlayGame {
  int64_t number = 0;
  GameResult result = GameResult::Draw;
  std::string ending;        // mate, stalemate, repetition, fifty moves, material, adjudicated, length
  int plies = 0;             // plies played after the opening position
  std::vector<std::string> positions;  // data lines, without their newline
  // The game's data: its position lines and the closing remark, each ending in a newline.
  [[nodiscard]] std::string text() const;
};

// Plays game `number` from openings[number % openings.size()] on `board`
// with `engine` (a strong-search engine with no book; its table is emptied
// first). Positions are kept when the side to move is not in check, the
// search's move neither takes nor promotes and its score is no mate: the
// quiet positions whose static evaluation the weights decide.
SelfPlayGame playSelfPlayGame(Orv& engine, Chessboard& board, const std::vector<std::string>& openings,
                              int64_t number, const SelfPlayConfig& config);

// What an existing data file holds: the numbers of the games it closes, and
// the length of its text up to the end of the last closing remark (what
// follows is a game cut off by a stop, to be cut away before going on).
struct SelfPlayFileState {
  std::vector<int64_t> games;
  int64_t completeBytes = 0;
  int64_t positions = 0;     // position lines inside complete games
};
[[nodiscard]] SelfPlayFileState readSelfPlayState(std::string_view text);

}  // namespace orv
