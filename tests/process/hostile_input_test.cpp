// Hostile input through the real engine binary, in both protocols: very long
// lines, NUL bytes, invalid UTF-8, blank lines, extreme numbers in every
// clock and limit field, impossible positions, moves after mate, the end of
// input in the middle of a search, and a GUI that closes its end of standard
// output. Every row expects a clear answer or message and an exit status;
// a death by a signal, a hang or a sanitizer report fails the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

using namespace std::string_literals;

enum class Protocol { Xboard, Uci };

struct Row {
  Row(std::string n, Protocol p, std::vector<std::string> s, std::vector<std::string> lines = {})
      : name(std::move(n)), protocol(p), script(std::move(s)), stdoutLines(std::move(lines)) {}
  std::string name;
  Protocol protocol;
  // Lines sent in order; "@sleep N" waits N ms, "@eof" closes standard
  // input, "@close-output" closes the reading end of standard output.
  std::vector<std::string> script;
  std::vector<std::string> stdoutLines;  // each regex must match some line
  std::string counted;                   // regex whose matching lines are counted...
  int count = -1;                        // ...and must be exactly this many
  std::string never;                     // regex that no line may match
  std::string stderrText;                // regex searched in standard error
  int exitStatus = 0;
  int withinMs = 30000;  // from the end of the script to the end of the process
  // Non-empty: the row shows a known fault; it is skipped with this reason
  // until the fault is mended (ORV_RUN_AWAITING=1 runs it anyway).
  std::string awaits;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::vector<std::string> XB = {"xboard", "protover 2", "new", "force"};
const std::vector<std::string> UCI = {"uci"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every line a UCI GUI may read.
bool isUciLine(const std::string& l) {
  static const std::regex uci(
      R"(^(id (name|author) .+|option name .+|uciok|readyok|info .+|bestmove (0000|[a-h][1-8][a-h][1-8][qrbn]?)( ponder [a-h][1-8][a-h][1-8][qrbn]?)?)$)");
  return std::regex_match(l, uci);
}

const std::string BESTMOVE = "^bestmove [a-h][1-8][a-h][1-8]";
const std::string ENGINE_MOVE = "^move [a-h][1-8][a-h][1-8]";

// Fool's mate: White is mated after these moves.
const std::vector<std::string> FOOLS_MATE = {"f2f3", "e7e5", "g2g4", "d8h4"};

// Extreme values for a numeric field: negative, zero, just past 32 bits,
// the largest 64-bit number and one past every integer type.
const std::vector<std::string> EXTREMES = {"-1", "0", "2147483648", "9223372036854775807",
                                           "99999999999999999999999"};

// One engine per field: each value gets its own go, a stop after a moment,
// and must be answered by exactly one bestmove.
Row uciField(const std::string& field, const std::string& position, const std::string& others,
             const std::string& awaits = "") {
  Row row{"uci_go_" + field, Protocol::Uci, UCI};
  for (const std::string& v : EXTREMES) {
    row.script.push_back(position);
    row.script.push_back("go " + others + (others.empty() ? "" : " ") + field + " " + v);
    row.script.push_back("@sleep 300");
    row.script.push_back("stop");
  }
  row.script.push_back("isready");
  row.script.push_back("@sleep 500");
  row.script.push_back("quit");
  row.stdoutLines = {"^readyok$"};
  row.counted = BESTMOVE;
  row.count = static_cast<int>(EXTREMES.size());
  row.awaits = awaits;
  return row;
}

// End of input during a UCI search: the search ends with its answer and the
// process with status 0, also when the search has no end of its own.
Row uciEofDuring(const std::string& name, const std::string& go, const std::string& awaits = "") {
  Row row{"uci_eof_during_" + name, Protocol::Uci, join(UCI, {"position startpos", go, "@sleep 500", "@eof"})};
  row.stdoutLines = {BESTMOVE};
  row.withinMs = 15000;
  row.awaits = awaits;
  return row;
}

std::vector<Row> rows() {
  std::vector<Row> r;
  const std::string megabyte(1 << 20, 'x');

  // --- xboard ---
  r.push_back({"xb_very_long_line", Protocol::Xboard, join(XB, {megabyte, "e2e4", "quit"}),
               {"^wrong move or unknown command: x", "^e2e4$"}});
  r.push_back({"xb_nul_byte", Protocol::Xboard, join(XB, {"e2\0e4"s, "e2e4", "quit"}),
               {"^wrong move or unknown command: e2", "^e2e4$"}});
  r.push_back({"xb_invalid_utf8", Protocol::Xboard, join(XB, {"\xff\xfe\xc3\x28", "e2\xc3\x28", "e2e4", "quit"}),
               {"^wrong move or unknown command: .", "^e2e4$"}});
  {
    Row row{"xb_blank_lines", Protocol::Xboard, join(XB, {"", "   ", "\t", "\r", "e2e4", "quit"}), {"^e2e4$"}};
    row.stderrText = "empty command line";
    r.push_back(row);
  }
  {
    Row row{"xb_time_otim_extremes", Protocol::Xboard,
            join(XB, {"time 99999999999", "otim 99999999999", "time 2147483647", "otim -2147483649",
                      "time -99999999999999999999", "time 100", "otim 100", "go", "@sleep 3000", "quit"}),
            {ENGINE_MOVE}};
    row.stderrText = "time: centiseconds out of range";
    r.push_back(row);
  }
  r.push_back({"xb_time_negative_still_moves", Protocol::Xboard,
               join(XB, {"time -5", "otim -5", "go", "@sleep 3000", "quit"}), {ENGINE_MOVE}});
  {
    Row row{"xb_level_extremes", Protocol::Xboard,
            join(XB, {"level 2147483647 2147483647 2147483647", "level 99999999999 0 0", "level 0 99999999:59 0",
                      "level 40 0:05 99999999999", "level 40 0:05 0", "time 500", "otim 500", "go", "@sleep 3000",
                      "quit"}),
            {ENGINE_MOVE}};
    row.stderrText = "level: .*out of range";
    r.push_back(row);
  }
  {
    Row row{"xb_level_negative", Protocol::Xboard, join(XB, {"level -5 -5 -5", "quit"})};
    row.stderrText = "level";
    r.push_back(row);
  }
  {
    Row row{"xb_st_extremes", Protocol::Xboard,
            join(XB, {"st 2147483647", "st 99999999999999999999", "st -1", "st 1", "go", "@sleep 4000", "quit"}),
            {ENGINE_MOVE}};
    row.stderrText = "st: ";
    r.push_back(row);
  }
  r.push_back({"xb_sd_extremes", Protocol::Xboard,
               join(XB, {"sd 2147483647", "sd 99999999999", "sd -1", "sd 0", "st 1", "go", "@sleep 4000", "quit"}),
               {ENGINE_MOVE}});
  {
    Row row{"xb_eof_during_timed_search", Protocol::Xboard, join(XB, {"time 100", "otim 100", "go", "@eof"}),
            {ENGINE_MOVE}};
    row.stderrText = "end of input";
    row.exitStatus = 1;
    row.withinMs = 15000;
    r.push_back(row);
  }
  {
    Row row{"xb_eof_during_endless_search", Protocol::Xboard, join(XB, {"st 2147483", "go", "@sleep 500", "@eof"})};
    row.stderrText = "end of input";
    row.exitStatus = 1;
    row.withinMs = 15000;
    r.push_back(row);
  }
  {
    Row row{"xb_impossible_positions", Protocol::Xboard,
            join(XB, {"edit", "#", "Ke1", "Ke2", "c", "Ke8", ".",  // two white kings
                      "edit", "#", ".",                            // no king at all
                      "edit", "#", "Ke1", "Pa1", "c", "Ke8", ".",  // a pawn on the first rank
                      "quit"}),
            {"^(Error \\(position refused\\)|tellusererror)"}};
    r.push_back(row);
  }
  {
    Row row{"xb_refused_position_plays_no_move", Protocol::Xboard,
            join(XB, {"edit", "#", "Ke1", "Ke2", "c", "Ke8", ".", "time 100", "otim 100", "go", "@sleep 3000",
                      "quit"}),
            {"^(Error \\(position refused\\)|tellusererror)"}};
    row.never = "^move ";
    r.push_back(row);
  }
  {
    // A position with Black to move, as xboard 4.9.1 sets it up when the
    // opponent takes positions by setboard: "black" before "edit" puts Black
    // on move, and the edit keeps the side to move.
    Row row{"xb_black_before_edit_puts_black_on_move", Protocol::Xboard,
            join(XB, {"black", "edit", "#", "Pe5", "Pd4", "Pa3", "Pc3", "Pc2", "Pf2", "Pg2", "Ph2", "Ra1", "Bc1",
                      "Qd1", "Ke1", "Bf1", "Ng1", "Rh1", "c", "Ra8", "Nb8", "Bc8", "Qd8", "Ke8", "Ng8", "Rh8", "Pa7",
                      "Pb7", "Pf7", "Pg7", "Ph7", "Pe6", "Pc5", "Pd5", ".", "g8e7", "quit"}),
            {"^g8e7$"}};
    row.never = "wrong move or unknown command";
    r.push_back(row);
  }
  {
    Row row{"xb_moves_after_mate", Protocol::Xboard,
            join(join(XB, FOOLS_MATE), {"a2a3", "white", "go", "black", "go", "@sleep 1000", "quit"}),
            {"^0-1 \\{Black mates\\}", "^(Illegal move|wrong move or unknown command).*a2a3"}};
    row.never = "^move ";
    r.push_back(row);
  }
  {
    Row row{"xb_stdout_closed", Protocol::Xboard, {"xboard", "@close-output", "new", "force", "e2e4", "e7e5", "quit"}};
    row.stderrText = "standard output is closed";
    row.exitStatus = 1;
    r.push_back(row);
  }

  // --- UCI ---
  r.push_back({"uci_very_long_line", Protocol::Uci, join(UCI, {megabyte, "isready", "@sleep 500", "quit"}),
               {"^readyok$"}});
  r.push_back({"uci_nul_byte", Protocol::Uci,
               join(UCI, {"position startpos moves e2\0e4"s, "is\0ready"s, "isready", "@sleep 500", "quit"}),
               {"^info string .*e2", "^readyok$"}});
  r.push_back({"uci_invalid_utf8", Protocol::Uci,
               join(UCI, {"\xff\xfe", "position startpos moves \xc3\x28", "isready", "@sleep 500", "quit"}),
               {"^info string ", "^readyok$"}});
  r.push_back({"uci_blank_lines", Protocol::Uci,
               join(UCI, {"", "   ", "\t", "\r", "isready", "@sleep 500", "quit"}), {"^readyok$"}});
  r.push_back(uciField("wtime", "position startpos", "btime 1000"));
  r.push_back(uciField("btime", "position startpos moves e2e4", "wtime 1000"));
  r.push_back(uciField("winc", "position startpos", "wtime 1000 btime 1000"));
  r.push_back(uciField("binc", "position startpos moves e2e4", "wtime 1000 btime 1000"));
  r.push_back(uciField("movestogo", "position startpos", "wtime 1000 btime 1000"));
  r.push_back(uciField("movetime", "position startpos", ""));
  r.push_back(uciField("depth", "position startpos", ""));
  r.push_back(uciField("nodes", "position startpos", ""));
  r.push_back(uciField("mate", "position startpos", ""));
  r.push_back(uciEofDuring("infinite", "go infinite"));
  r.push_back(uciEofDuring("plain_go", "go"));
  r.push_back(uciEofDuring("depth_1000", "go depth 1000"));
  r.push_back(uciEofDuring("nodes_0", "go nodes 0"));
  r.push_back(uciEofDuring("huge_movetime", "go movetime 9223372036854775807"));
  r.push_back(uciEofDuring("huge_clocks", "go wtime 9223372036854775807 btime 9223372036854775807"));
  {
    const std::vector<std::string> fens = {
        "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",                               // two white kings
        "8/8/8/8/8/8/8/8 w - - 0 1",                                     // no kings
        "4k3/8/8/8/8/8/8/4K2P w - - 0 1",                                // a pawn on the first rank
        "4k3/8/8/8/8/8/8/r3K3 b - - 0 1",                                // the side not to move is in check
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // nine files
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // nine pawns in a rank
        "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // seven ranks
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",                                 // no side to move
        "4k3/8/8/8/8/8/8/4K3 w - - -5 99999999999999999999",             // counters
        "hello",
    };
    Row row{"uci_impossible_fens", Protocol::Uci, UCI};
    for (const std::string& f : fens) row.script.push_back("position fen " + f);
    row.script.push_back("position fen");
    row.script.push_back("isready");
    row.script.push_back("@sleep 500");
    row.script.push_back("quit");
    row.stdoutLines = {"^readyok$"};
    row.counted = "^info string position refused: ";
    row.count = static_cast<int>(fens.size()) + 1;
    r.push_back(row);
  }
  {
    Row row{"uci_refused_fen_gets_no_search", Protocol::Uci,
            join(UCI, {"position fen 4k3/8/8/8/8/8/8/r3K3 b - - 0 1", "go depth 3", "@sleep 3000", "quit"}),
            {"^info string ", "^bestmove 0000$"}};
    r.push_back(row);
  }
  {
    std::string moves = "position startpos moves";
    for (const std::string& m : FOOLS_MATE) moves += " " + m;
    r.push_back({"uci_moves_after_mate", Protocol::Uci,
                 join(UCI, {moves + " a2a3", "go depth 2", "@sleep 3000", "quit"}),
                 {"^info string position refused: .*a2a3", "^bestmove 0000$"}});
  }
  {
    std::string moves = "position startpos moves";
    const char* dance[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < 4100; ++i) moves += dance[i % 4];
    Row row{"uci_overlong_game", Protocol::Uci, join(UCI, {moves, "isready", "@sleep 500", "quit"}),
            {"^info string ", "^readyok$"}};
    r.push_back(row);
  }
  {
    Row row{"uci_stdout_closed", Protocol::Uci, {"@close-output", "uci", "isready", "quit"}};
    row.stderrText = "standard output is closed";
    row.exitStatus = 1;
    r.push_back(row);
  }
  return r;
}

class HostileInput : public testing::TestWithParam<Row> {};

TEST_P(HostileInput, ClearAnswerAndExitStatusNeverASignal) {
  const Row& row = GetParam();
  const char* runAll = std::getenv("ORV_RUN_AWAITING");
  if (!row.awaits.empty() && !(runAll && std::string(runAll) == "1"))
    GTEST_SKIP() << "known fault, row awaits its mend: " << row.awaits;

  EngineProcess engine("useBook=false\n");
  for (const std::string& step : row.script) {
    if (step.rfind("@sleep ", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.substr(7))));
    else if (step == "@eof") engine.closeInput();
    else if (step == "@close-output") engine.closeOutput();
    else engine.send(step);
  }
  engine.closeInput();
  const std::vector<std::string> out = engine.readAll(row.withinMs);
  const int status = engine.waitExit(row.withinMs);
  const std::string err = engine.errorText();

  ASSERT_NE(status, -1) << "the engine did not end; it was killed";
  EXPECT_EQ(engine.termSignal(), 0) << "the engine died of signal " << engine.termSignal();
  EXPECT_EQ(status, row.exitStatus) << "standard error:\n" << err;

  auto shown = [](const std::string& l) { return l.size() > 200 ? l.substr(0, 200) + "..." : l; };
  std::string transcript;
  for (const auto& l : out) transcript += shown(l) + "\n";
  for (const std::string& pattern : row.stdoutLines) {
    const std::regex re(pattern);
    bool found = false;
    for (const auto& l : out) found = found || std::regex_search(l, re);
    EXPECT_TRUE(found) << "no line matches " << pattern << " in:\n" << transcript;
  }
  if (row.count >= 0) {
    const std::regex re(row.counted);
    int n = 0;
    for (const auto& l : out) n += std::regex_search(l, re);
    EXPECT_EQ(n, row.count) << "lines matching " << row.counted << " in:\n" << transcript;
  }
  if (!row.never.empty()) {
    const std::regex re(row.never);
    for (const auto& l : out) EXPECT_FALSE(std::regex_search(l, re)) << shown(l);
  }
  if (!row.stderrText.empty()) {
    EXPECT_TRUE(std::regex_search(err, std::regex(row.stderrText))) << "standard error:\n" << err;
  }
  // Whatever the input, no sanitizer report, and nothing that xboard would
  // take for a failure to start the engine.
  for (const char* bad : {"runtime error", "Sanitizer", "not found", "No such file"})
    EXPECT_EQ(err.find(bad), std::string::npos) << "standard error:\n" << err;
  if (row.protocol == Protocol::Uci) {
    for (const auto& l : out) EXPECT_TRUE(isUciLine(l)) << "not a UCI line: " << shown(l);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInput, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace orv::test
