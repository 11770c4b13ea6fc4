// The self-play data: positions written as FEN, games fixed by their number,
// and a data file that goes on after a stop with the same games.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/fen_text.h"
#include "board/move_text.h"
#include "eval/weight_file.h"
#include "search/orv.h"
#include "selfplay/self_play.h"
#include "support/engine_process.h"

namespace orv {
namespace {

// Checks the self-play data from the bottom up: FEN text against the position reader and the move
// maker, whole games played in process, the parsing of a data file's text, and last the built tool
// run as a child process. The in-process games and the tool start from the same opening list. The
// data file is the link between the parts: position lines, then one closing line for each finished
// game, and the tool test counts finished games with the same reader that is tested here on
// literal text. Much of it compares exact text, so a change to the format breaks these tests even
// where play is unchanged.
Settings selfPlaySettings() {
  Settings s;
  s.useBook = false;
  s.searchKind = SearchKind::Strong;
  s.contempt = 0.0f;
  s.hashsize = 1 << 14;
  return s;
}

TEST(FenText, WritesBackWhatItRead) {
  Chessboard board;
  // The comparison is exact, so partial castling rights such as Kq, the en passant square and both
  // move counters must survive the round trip.
  for (const char* fen : {
           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
           "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 30",
           "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
           "rnbqkbnr/pppp1ppp/8/8/3Pp3/5N2/PPP1PPPP/RNBQKB1R b KQkq d3 0 3",
           "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
           "8/P7/8/8/8/8/5kp1/K7 b - - 12 57",
       }) {
    std::string error;
    ASSERT_TRUE(board.setGamePosition(fen, &error)) << fen << ": " << error;
    EXPECT_EQ(fenText(board), fen);
  }
}

TEST(FenText, FollowsTheMovesMade) {
  Chessboard board;
  ASSERT_TRUE(board.setGamePosition("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1"));
  struct Step {
    const char* move;
    const char* fen;
  };
  // Each step changes several FEN fields. After e2e4 the square e3 is written although no black
  // pawn can capture there. The rook move h8g8 drops only k, clears e3 and raises the counters to
  // 1 and 2. White's castling leaves just q, and Black's leaves a dash and move number 3.
  const Step steps[] = {
      {"e2e4", "r3k2r/pppppppp/8/8/4P3/8/PPPP1PPP/R3K2R b KQkq e3 0 1"},
      {"h8g8", "r3k1r1/pppppppp/8/8/4P3/8/PPPP1PPP/R3K2R w KQq - 1 2"},
      {"e1g1", "r3k1r1/pppppppp/8/8/4P3/8/PPPP1PPP/R4RK1 b q - 2 2"},
      {"e8c8", "2kr2r1/pppppppp/8/8/4P3/8/PPPP1PPP/R4RK1 w - - 3 3"},
  };
  // The board carries over from step to step, so a move that is missing or refused ends the test
  // instead of letting later steps run from the wrong position.
  for (const Step& s : steps) {
    Move* m = findMove(board, s.move, 'q');
    ASSERT_NE(m, nullptr) << s.move;
    ASSERT_TRUE(board.doMove(m));
    EXPECT_EQ(fenText(board), s.fen) << "after " << s.move;
  }
}

// Also written out, one per line, as the openings file of the tool test.
const std::vector<std::string> kOpenings = {
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "8/pp3k2/8/2P5/1P6/8/5K2/8 w - - 0 1",
};

TEST(SelfPlay, AGameIsFixedByItsNumberAndKeepsQuietPositionsWithTheResult) {
  Chessboard board;
  Orv engine(selfPlaySettings());
  SelfPlayConfig config;
  config.nodes = 1500;
  const SelfPlayGame first = playSelfPlayGame(engine, board, kOpenings, 4, config);
  const SelfPlayGame other = playSelfPlayGame(engine, board, kOpenings, 5, config);
  // Game 4 is played again on an engine and board already used for games 4 and 5, so equal text
  // also shows that nothing left over from earlier games changes the play.
  const SelfPlayGame again = playSelfPlayGame(engine, board, kOpenings, 4, config);
  EXPECT_EQ(first.text(), again.text());
  EXPECT_NE(first.text(), other.text());

  // With no positions the loop below would check nothing and still pass.
  ASSERT_FALSE(first.positions.empty());
  const std::string result = resultText(first.result);
  for (const std::string& line : first.positions) {
    // A position line is FEN, result and score parted by " | ". A FEN holds no bar, so the first
    // one ends it.
    const size_t bar = line.find(" | ");
    ASSERT_NE(bar, std::string::npos) << line;
    std::string error;
    ASSERT_TRUE(board.setGamePosition(line.substr(0, bar), &error)) << line << ": " << error;
    EXPECT_FALSE(board.isCheck()) << line;
    const std::string rest = line.substr(bar + 3);
    // For the result 1-0 this compares six characters, the result and its separator; what follows
    // is the score.
    ASSERT_EQ(rest.substr(0, result.size() + 3), result + " | ") << line;
    const std::string score = rest.substr(result.size() + 3);
    // An empty score would pass the character check below, since there is no wrong character to
    // find.
    ASSERT_FALSE(score.empty());
    EXPECT_EQ(score.find_first_not_of("-0123456789"), std::string::npos) << line;
  }
  const std::string text = first.text();
  // The text from the last closing line to the end must match in full, so nothing may follow that
  // line.
  EXPECT_EQ(text.substr(text.rfind("# game ")),
            "# game 4 " + result + " " + first.ending + " " + std::to_string(first.plies) + "\n");
}

TEST(SelfPlay, GamesEndByTheRules) {
  Chessboard board;
  Orv engine(selfPlaySettings());
  SelfPlayConfig config;
  config.nodes = 3000;
  config.randomPlies = 0;
  struct Case {
    const char* fen;
    const char* result;
    const char* ending;
    int plies;
  };
  // The plies are exact: a mate in one ends after 1, while a position that is already stalemate or
  // lacks mating material ends after 0, before any move.
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "1-0", "mate", 1},     // Ra8 mates
      {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "0-1", "mate", 1},     // Ra1 mates
      {"7k/8/6QK/8/8/8/8/8 b - - 0 1", "1/2-1/2", "stalemate", 0},
      {"8/8/4k3/8/8/3BK3/8/8 w - - 0 1", "1/2-1/2", "material", 0},
  };
  for (const Case& c : cases) {
    // The list holds only this case's position, so game number 0 has no other opening to start
    // from.
    const SelfPlayGame g = playSelfPlayGame(engine, board, {c.fen}, 0, config);
    EXPECT_STREQ(resultText(g.result), c.result) << c.fen;
    EXPECT_EQ(g.ending, c.ending) << c.fen;
    EXPECT_EQ(g.plies, c.plies) << c.fen;
  }
}

TEST(SelfPlay, ReadsWhichGamesAFileCloses) {
  const std::string head = "# orv-selfplay data\n";
  const std::string game0 = "a | 1-0 | 5\nb | 1-0 | 7\n# game 0 1-0 mate 9\n";
  const std::string game3 = "c | 0-1 | -4\n# game 3 0-1 adjudicated 50\n";
  struct Case {
    std::string text;
    std::vector<int64_t> games;
    size_t completeBytes;
    int64_t positions;
  };
  // Only closed games count. A heading alone gives 0 complete bytes, and a position line after the
  // last closing line adds neither to the bytes nor to the positions. Remarks standing before a
  // closed game do fall within its bytes.
  const std::vector<Case> cases = {
      {"", {}, 0, 0},
      {head, {}, 0, 0},
      {head + game0, {0}, (head + game0).size(), 2},
      {head + game0 + game3, {0, 3}, (head + game0 + game3).size(), 3},
      // A game cut off in the middle of its positions or of its closing line.
      {head + game0 + "c | 0-1 | -4\nd | 0-", {0}, (head + game0).size(), 2},
      {head + game0 + "c | 0-1 | -4\n# game 3 0-1 adj", {0}, (head + game0).size(), 2},
      // Remarks that only look like a closing line close nothing.
      {head + "# game x 1-0\n# game 12\n" + game0, {0}, (head + "# game x 1-0\n# game 12\n" + game0).size(), 2},
  };
  for (const Case& c : cases) {
    const SelfPlayFileState s = readSelfPlayState(c.text);
    EXPECT_EQ(s.games, c.games) << c.text;
    EXPECT_EQ(s.completeBytes, static_cast<int64_t>(c.completeBytes)) << c.text;
    EXPECT_EQ(s.positions, c.positions) << c.text;
  }
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorting makes the comparison independent of the order in which games reach the file, as the tool
// runs with two threads. Duplicate lines are kept, so a game written twice would still show.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The tool, stopped in the middle of a game and started again, ends with the
// games an unbroken run writes; other settings are refused.
TEST(SelfPlayTool, GoesOnAfterAStopWithTheSameGames) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char tmpl[] = "/tmp/orv-selfplay-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  {
    // The inner block closes the stream, so the openings are on disk before the tool starts.
    std::ofstream o(dir + "/openings.fen");
    for (const std::string& f : kOpenings) o << f << '\n';
  }
  const std::string tool = std::string(ORV_BINARY_DIR) + "/orv-selfplay";
  // The list ends with --out, so the file name has to be the first thing appended, ahead of any
  // extra options.
  const std::vector<std::string> args = {"--openings", "openings.fen", "--data", ORV_RUN_DIR, "--nodes", "800",
                                         "--threads", "2", "--games", "4", "--out"};
  auto run = [&](const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = args;
    a.push_back(out);
    a.insert(a.end(), extra.begin(), extra.end());
    return test::runInDirectory(dir, tool, a, "", {}, 180000);
  };
  const test::ProgramRun whole = run("whole.txt");
  ASSERT_TRUE(whole.exited && whole.exitStatus == 0) << whole.err;
  const std::string full = readAll(dir + "/whole.txt");
  ASSERT_EQ(readSelfPlayState(full).games.size(), 4u);

  // Cut in the middle of the third game's positions.
  const size_t second = full.find("# game ", full.find("# game ") + 1);
  // The cut keeps the newline of the second closing line and 19 characters after it, which leaves
  // two closed games and a broken line.
  const size_t cut = full.find('\n', second) + 20;
  {
    std::ofstream o(dir + "/cut.txt", std::ios::binary);
    o << full.substr(0, cut);
  }
  const test::ProgramRun resumed = run("cut.txt");
  ASSERT_TRUE(resumed.exited && resumed.exitStatus == 0) << resumed.err;
  EXPECT_NE(resumed.out.find("2 of 4 games in cut.txt, 2 to play"), std::string::npos) << resumed.out;
  // Equality needs the broken line gone and the two missing games replayed exactly.
  EXPECT_EQ(sortedLines(readAll(dir + "/cut.txt")), sortedLines(full));

  // By now cut.txt holds all four games, so the settings must be compared even when nothing is
  // left to play.
  const test::ProgramRun other = run("cut.txt", {"--seed", "9"});
  EXPECT_TRUE(other.exited && other.exitStatus == 1) << other.err;
  EXPECT_NE(other.err.find("begun with other settings"), std::string::npos) << other.err;

  // Other weights play other games, and count as other settings; a damaged
  // weight file is refused before a game is played.
  EvalWeights changed;
  changed.KINGS_MOBILITY = 2.0f;
  changed.PASSED_PAWN = 3.0f;
  std::string error;
  ASSERT_TRUE(writeWeightFile(dir + "/weights.txt", changed, "test", error)) << error;
  // The temporary stream closes at the end of this statement, before the tool reads the file.
  std::ofstream(dir + "/damaged.txt") << "TURN 0.1\n";
  const test::ProgramRun weighted = run("weighted.txt", {"--weights", "weights.txt"});
  ASSERT_TRUE(weighted.exited && weighted.exitStatus == 0) << weighted.err;
  const std::string played = readAll(dir + "/weighted.txt");
  EXPECT_EQ(readSelfPlayState(played).games.size(), 4u);
  // Only the first line is searched, so the weights must be named in the heading itself.
  EXPECT_NE(played.substr(0, played.find('\n')).find(" weights "), std::string::npos);
  EXPECT_NE(sortedLines(played), sortedLines(full));
  const test::ProgramRun mixed = run("whole.txt", {"--weights", "weights.txt"});
  EXPECT_TRUE(mixed.exited && mixed.exitStatus == 1) << mixed.err;
  EXPECT_NE(mixed.err.find("begun with other settings"), std::string::npos) << mixed.err;
  const test::ProgramRun damaged = run("damaged-run.txt", {"--weights", "damaged.txt"});
  EXPECT_TRUE(damaged.exited && damaged.exitStatus == 1) << damaged.err;
  EXPECT_NE(damaged.err.find("orv-selfplay: weights refused: "), std::string::npos) << damaged.err;
  // The refusal must come before the output file is created.
  EXPECT_FALSE(std::filesystem::exists(dir + "/damaged-run.txt"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv
