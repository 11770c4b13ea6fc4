// UCI transcripts through the real engine binary: what a GUI sends, what
// it must read back, and how fast the answers come while the engine thinks.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "support/engine_process.h"
#include "uci/uci_info.h"

namespace orv::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string NO_BOOK = "useBook=false\n";
// 48 root moves and long iterations: searches here run until stopped.
const std::string MIDDLEGAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool isBestmove(const std::string& l) { return startsWith(l, "bestmove"); }

// Every line a UCI GUI may read.
bool isUciLine(const std::string& l) {
  static const std::regex uci(
      R"(^(id (name|author) .+|option name .+|uciok|readyok|info .+|bestmove (0000|[a-h][1-8][a-h][1-8][qrbn]?)( ponder [a-h][1-8][a-h][1-8][qrbn]?)?)$)");
  return std::regex_match(l, uci);
}

std::string field(const std::string& line, const std::string& name) {
  const std::regex re("(^| )" + name + " (\\S+)");
  std::smatch m;
  return std::regex_search(line, m, re) ? m[2].str() : "";
}

// The legal moves (UCI text) of a position set up as the engine does.
std::vector<std::string> legalMovesAt(const std::string& fen, const std::vector<std::string>& moves = {}) {
  static Chessboard b(ORV_RUN_DIR);
  std::vector<std::string> out;
  if (fen.empty()) b.reset();
  else if (!b.setGamePosition(fen)) return out;
  for (const std::string& text : moves) {
    Move* found = nullptr;
    for (Move* m : b.legalMoves())
      if (coordinateText(*m) == text) found = m;
    if (!found || !b.doMove(found)) return {};
  }
  for (Move* m : b.legalMoves()) out.push_back(coordinateText(*m));
  return out;
}

std::string bestOf(const std::string& line) { return field(line, "bestmove"); }

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Starts the engine in UCI mode and reads the handshake.
struct UciEngine {
  EngineProcess p;
  std::vector<std::string> handshake;
  explicit UciEngine(const std::optional<std::string>& settings = NO_BOOK) : p(settings) {
    p.send("uci");
    auto ok = p.readUntil([](const std::string& l) { return l == "uciok"; }, &handshake, 10000);
    EXPECT_TRUE(ok.has_value());
  }
  // Sends the lines, then reads up to the next bestmove; every line is kept.
  std::string searchFor(const std::vector<std::string>& lines, std::vector<std::string>* seen = nullptr,
                        int timeoutMs = 30000) {
    for (const auto& l : lines) p.send(l);
    auto b = p.readUntil(isBestmove, seen, timeoutMs);
    return b ? *b : "";
  }
  bool ready(int timeoutMs = 5000) {
    p.send("isready");
    return p.readUntil([](const std::string& l) { return l == "readyok"; }, nullptr, timeoutMs).has_value();
  }
  // Milliseconds from sending `line` to the first output line that `pred` accepts.
  template <class Pred>
  long answerTime(const std::string& line, Pred pred, std::vector<std::string>* seen = nullptr) {
    const auto sent = Clock::now();
    p.send(line);
    if (!p.readUntil(pred, seen, 10000)) return 100000;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
  }
};

TEST(UciProtocol, HandshakeNamesTheEngineAndItsOptionsAndShowsOnlyUciLines) {
  // No settings file: the start messages become info strings.
  UciEngine e(std::nullopt);
  ASSERT_GE(e.handshake.size(), 4u);
  for (const auto& l : e.handshake) EXPECT_TRUE(isUciLine(l)) << l;
  EXPECT_TRUE(contains(e.handshake, "id name Orv 1.06"));
  EXPECT_TRUE(contains(e.handshake,
                       "info string Error in settings file. Please correct or delete file to use standard values."));
  for (const char* option : {"option name Hash type spin default 29 min 1 max 4096",
                             "option name Clear Hash type button", "option name Ponder type check default false",
                             "option name UCI_AnalyseMode type check default false",
                             "option name OwnBook type check default true",
                             "option name Contempt type spin default 75 min -500 max 500",
                             "option name UseNullMove type check default true",
                             "option name UseFutility type check default true",
                             "option name UseLMR type check default true"})
    EXPECT_TRUE(contains(e.handshake, option)) << option;
  // The default book is wherever the data search found it.
  bool bookOption = false;
  for (const auto& l : e.handshake)
    bookOption |= startsWith(l, "option name BookFile type string default ") &&
                  l.size() > 14 && l.compare(l.size() - 14, 14, "book64d104.bin") == 0;
  EXPECT_TRUE(bookOption);
  EXPECT_TRUE(e.ready());
  e.p.send("quit");
  EXPECT_EQ(e.p.waitExit(5000), 0);
  EXPECT_EQ(e.p.errorText().find("No such file"), std::string::npos);
}

TEST(UciProtocol, OptionDefaultsComeFromTheSettingsFile) {
  UciEngine e("useBook=false\ncontempt=0.2\nhashsize=1000000\nuseLMR=false\n");
  EXPECT_TRUE(contains(e.handshake, "option name OwnBook type check default false"));
  EXPECT_TRUE(contains(e.handshake, "option name Contempt type spin default 20 min -500 max 500"));
  EXPECT_TRUE(contains(e.handshake, "option name UseLMR type check default false"));
  EXPECT_TRUE(contains(e.handshake, "option name Hash type spin default 86 min 1 max 4096"));
}

// The handshake shows the thread count in force: settings.ini's threads=
// (a spin's default within its range), its table size untouched by it, and
// an out-of-range count refused like any bad line.
TEST(UciProtocol, ThreadsFromTheSettingsFileAreAnnounced) {
  struct Case {
    const char* name;
    std::string settings;
    int threads;
    const char* hash;     // the Hash option's announced default, MB
    bool settingsError;   // the settings message comes as an info string
    const char* useLMR;   // the UseLMR default: a line after a bad one is not read
  };
  const Case cases[] = {
      {"two threads, the default table", "useBook=false\nthreads=2\nuseLMR=false\n", 2, "29", false, "false"},
      {"three threads, a large table", "useBook=false\nhashsize=1000000\nthreads=3\n", 3, "86", false, "true"},
      {"no threads key", "useBook=false\nhashsize=1000000\n", 1, "86", false, "true"},
      {"zero refused", "useBook=false\nhashsize=1000000\nthreads=0\nuseLMR=false\n", 1, "86", true, "true"},
      {"65 refused", "useBook=false\nthreads=65\nuseLMR=false\n", 1, "29", true, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UciEngine e(c.settings);
    std::string threads;
    for (const auto& l : e.handshake)
      if (startsWith(l, "option name Threads ")) threads = l;
    const std::smatch m = [&] {
      std::smatch found;
      std::regex_match(threads, found, std::regex(R"(option name Threads type spin default (\d+) min 1 max (\d+))"));
      return found;
    }();
    ASSERT_EQ(m.size(), 3u) << threads;
    EXPECT_EQ(std::stoi(m[1].str()), c.threads);
    EXPECT_GE(std::stoi(m[2].str()), c.threads) << "the default lies within the range";
    EXPECT_TRUE(contains(e.handshake, std::string("option name Hash type spin default ") + c.hash + " min 1 max 4096"));
    EXPECT_TRUE(contains(e.handshake, std::string("option name UseLMR type check default ") + c.useLMR));
    EXPECT_EQ(contains(e.handshake, "info string Error in settings file. Please correct or delete file to use "
                                    "standard values."),
              c.settingsError);
    // The engine searches with them.
    const std::string best = e.searchFor({"position fen " + MIDDLEGAME, "go depth 4"});
    EXPECT_TRUE(contains(legalMovesAt(MIDDLEGAME), bestOf(best))) << best;
  }
}

TEST(UciProtocol, SetoptionTakesNamesInAnyCaseAndSurvivesBadValues) {
  UciEngine e;
  std::vector<std::string> seen;
  for (const char* l : {"setoption name Hash value 8", "setoption name clear hash", "setoption name CONTEMPT value -30",
                        "setoption name UseNullMove value false", "setoption name usefutility value FALSE",
                        "setoption name UseLMR value true", "setoption name Ponder value true",
                        "setoption name Hash value lots", "setoption name No Such Thing value 1", "setoption",
                        // Beyond 64 bits: clamped to the option's range, no complaint.
                        "setoption name Contempt value -99999999999999999999999",
                        "setoption name OwnBook value maybe"})
    e.p.send(l);
  const std::string best = e.searchFor({"position startpos", "go depth 4"}, &seen);
  EXPECT_TRUE(contains(legalMovesAt(""), bestOf(best))) << best;
  int complaints = 0;
  for (const auto& l : seen) {
    EXPECT_TRUE(isUciLine(l)) << l;
    if (startsWith(l, "info string")) ++complaints;
  }
  EXPECT_EQ(complaints, 4);  // lots, No Such Thing, no name, maybe
}

TEST(UciProtocol, TheBookAnswersFromAnyPositionItHoldsWithAnInfoString) {
  UciEngine e("bookFile=" + std::string(ORV_RUN_DIR) + "/book64d104.bin\n");
  std::vector<std::string> seen;
  // 1. e4 e5 reached from a FEN, not from move lines.
  const std::string best =
      e.searchFor({"position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", "go wtime 60000 btime 60000"}, &seen);
  ASSERT_FALSE(seen.size() < 2);
  EXPECT_TRUE(startsWith(seen[seen.size() - 2], "info string book move " + bestOf(best))) << seen[seen.size() - 2];
  // Past the book's ply limit the engine searches (move 13 for White).
  seen.clear();
  e.searchFor({"position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 13", "go depth 3"}, &seen);
  for (const auto& l : seen) EXPECT_FALSE(startsWith(l, "info string book")) << l;
}

// The book answers game moves only: a go with the clock of the side to
// move, outside UCI_AnalyseMode. An analysis panel (pychess's hints and
// chessx send "go movetime 3000", scid "go infinite") and every fixed
// search get a searched move with its score and line, also in the opening.
TEST(UciProtocol, OnlyGameMovesComeFromTheBook) {
  struct Case {
    const char* name;
    bool analyseMode;
    std::string position;
    std::string go;
    bool fromBook;
    bool untilStop = false;  // no limit of its own: stopped after a moment
  };
  const std::string start = "position startpos";
  const std::string afterE4 = "position startpos moves e2e4";
  const Case cases[] = {
      {"a game move", false, start, "go wtime 60000 btime 60000 winc 1000 binc 1000", true},
      {"a game move for Black with movestogo", false, afterE4, "go wtime 60000 btime 60000 movestogo 30", true},
      {"the analysis panels' movetime", false, start, "go movetime 300", false},
      {"infinite", false, start, "go infinite", false, true},
      {"infinite with clocks", false, start, "go wtime 60000 btime 60000 infinite", false, true},
      {"a clock in analyse mode", true, start, "go wtime 60000 btime 60000", false},
      {"movetime in analyse mode", true, afterE4, "go movetime 300", false},
      {"only the other side's clock", false, afterE4, "go wtime 60000", false, true},
      {"depth", false, start, "go depth 4", false},
      {"nodes", false, start, "go nodes 20000", false},
      {"bare go", false, afterE4, "go", false, true},
  };
  UciEngine e("bookFile=" + std::string(ORV_RUN_DIR) + "/book64d104.bin\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.p.send(std::string("setoption name UCI_AnalyseMode value ") + (c.analyseMode ? "true" : "false"));
    e.p.send(c.position);
    e.p.send(c.go);
    std::vector<std::string> seen;
    if (c.untilStop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      e.p.send("stop");
    }
    const std::string best = e.searchFor({}, &seen, 20000);
    EXPECT_TRUE(contains(legalMovesAt("", c.position == start ? std::vector<std::string>{}
                                                               : std::vector<std::string>{"e2e4"}),
                         bestOf(best)))
        << best;
    bool bookLine = false, scoredLine = false;
    for (const auto& l : seen) {
      EXPECT_TRUE(isUciLine(l)) << l;
      bookLine |= startsWith(l, "info string book move " + bestOf(best) + " ");
      scoredLine |= startsWith(l, "info depth ") && l.find(" score ") != std::string::npos &&
                    l.find(" pv " + bestOf(best)) != std::string::npos;
    }
    EXPECT_EQ(bookLine, c.fromBook);
    EXPECT_EQ(scoredLine, !c.fromBook);
  }
  EXPECT_TRUE(e.ready());
}

TEST(UciProtocol, PositionsFromMovesAndFens) {
  struct Case {
    const char* name;
    std::string fen;  // empty: startpos
    std::vector<std::string> moves;
    const char* expectInfo;  // an info string that must appear, or null
    std::string effectiveFen;  // where the engine must stand ("" = start position)
    std::vector<std::string> effectiveMoves;
  };
  const std::string castleFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const Case cases[] = {
      {"startpos with moves", "", {"e2e4", "c7c5", "g1f3"}, nullptr, "", {"e2e4", "c7c5", "g1f3"}},
      {"castling both ways", castleFen, {"e1g1", "e8c8"}, nullptr, castleFen, {"e1g1", "e8c8"}},
      {"promotion with a letter", "8/4P1k1/8/8/8/8/6K1/8 w - - 0 1", {"e7e8n"}, nullptr,
       "8/4P1k1/8/8/8/8/6K1/8 w - - 0 1", {"e7e8n"}},
      // Without its letter a promotion is the queen's: she checks along the
      // diagonal, and the king's answer must leave it.
      {"promotion without a letter", "8/4P3/8/1k6/8/8/8/K7 w - - 0 1", {"e7e8"}, nullptr,
       "8/4P3/8/1k6/8/8/8/K7 w - - 0 1", {"e7e8q"}},
      {"en passant from the FEN", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {"e5f6"},
       nullptr, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {"e5f6"}},
      {"an en-passant square no push explains is dropped", "4k3/8/8/8/8/8/8/4K3 w - e6 0 1", {}, "en-passant",
       "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}},
      {"counters missing", "4k3/8/8/8/8/8/8/4K2R w K", {"e1g1"}, nullptr, "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
       {"e1g1"}},
      {"side not to move attacked by nothing", "4k3/8/8/8/8/8/8/4KR2 b - - 0 1", {}, nullptr,
       "4k3/8/8/8/8/8/8/4KR2 b - - 0 1", {}},
  };
  UciEngine e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cmd = c.fen.empty() ? "position startpos" : "position fen " + c.fen;
    if (!c.moves.empty()) {
      cmd += " moves";
      for (const auto& m : c.moves) cmd += " " + m;
    }
    std::vector<std::string> seen;
    const std::string best = e.searchFor({cmd, "go depth 3"}, &seen);
    const std::vector<std::string> legal = legalMovesAt(c.effectiveFen, c.effectiveMoves);
    ASSERT_FALSE(legal.empty());
    EXPECT_TRUE(contains(legal, bestOf(best))) << best;
    bool infoSeen = c.expectInfo == nullptr;
    for (const auto& l : seen) {
      EXPECT_TRUE(isUciLine(l)) << l;
      if (c.expectInfo && startsWith(l, "info string") && l.find(c.expectInfo) != std::string::npos) infoSeen = true;
    }
    EXPECT_TRUE(infoSeen) << c.expectInfo;
  }
  EXPECT_TRUE(e.ready());
}

// A position the engine cannot set up is one the GUI has and the engine
// does not: it says why once, then answers every "go" with no move until a
// position it can play arrives.
TEST(UciProtocol, RefusedPositionsGetNoMove) {
  // A game as long as the board's history allows: knights out and back.
  std::string longGame = "position startpos moves";
  for (int i = 0; i < 1000; ++i) longGame += " g1f3 g8f6 f3g1 f6g8";
  struct Case {
    const char* name;
    std::string position;
    const char* reason;  // in the one info string that says why
  };
  const Case cases[] = {
      {"bad FEN", "position fen rnbqkbnr/pppppppp/8/8 w KQkq - 0 1 moves e2e4", "illegal FEN"},
      {"two white kings", "position fen 4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "illegal FEN"},
      {"side not to move in check", "position fen 4k3/8/8/8/8/8/8/r3K3 b - - 0 1", "not to move is in check"},
      {"nine white queens", "position fen QQQQQQQQ/Q7/8/8/8/8/8/k6K w - - 0 1", "illegal FEN"},
      {"FEN missing", "position fen", "without a FEN"},
      {"neither startpos nor fen", "position e2e4", "startpos or fen"},
      {"nothing at all", "position", "startpos or fen"},
      {"illegal move in the list", "position startpos moves e2e4 e7e5 e1e3 d7d5", "move 3 (e1e3)"},
      {"garbage move", "position startpos moves e2e4 zz99", "move 2 (zz99)"},
      {"a promotion letter on a quiet move", "position startpos moves e2e4q", "move 1 (e2e4q)"},
      {"a game too long to search", longGame, "longer than"},
  };
  UciEngine e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    EXPECT_EQ(e.searchFor({c.position, "go depth 3"}, &seen), "bestmove 0000");
    int why = 0;
    for (const auto& l : seen) {
      EXPECT_TRUE(isUciLine(l)) << l;
      if (startsWith(l, "info string position refused: ")) {
        ++why;
        EXPECT_NE(l.find(c.reason), std::string::npos) << l;
      }
      EXPECT_EQ(l.find("score"), std::string::npos) << l;  // nothing was searched
    }
    EXPECT_EQ(why, 1);
    // Still no move for any kind of go, until a good position comes.
    for (const char* go : {"go wtime 1000 btime 1000", "go movetime 50", "go infinite", "go"}) {
      seen.clear();
      EXPECT_EQ(e.searchFor({go}, &seen), "bestmove 0000") << go;
    }
    EXPECT_EQ(bestOf(e.searchFor({"ucinewgame", "go depth 2"})), "0000");
    const std::string answer = e.searchFor({"position startpos moves d2d4", "go depth 2"});
    EXPECT_TRUE(contains(legalMovesAt("", {"d2d4"}), bestOf(answer))) << answer;
  }
  EXPECT_TRUE(e.ready());
}

TEST(UciProtocol, GoVariantsEachAnswerOnce) {
  UciEngine e;
  struct Case {
    const char* name;
    std::string position;
    std::string go;
    std::string expected;  // exact bestmove move, or "" for any legal move
  };
  const Case cases[] = {
      {"mate in one", "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go depth 5", "a1a8"},
      {"mate", "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go mate 1", "a1a8"},
      {"checkmated: no move", "position fen R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 1 1", "go depth 3", "0000"},
      {"stalemate: no move", "position fen k7/8/1Q6/8/8/8/8/6K1 b - - 0 1", "go wtime 1000 btime 1000", "0000"},
      {"one legal move", "position fen k7/8/1QK5/8/8/8/8/8 b - - 0 1", "go depth 5", ""},
      {"searchmoves", "position startpos", "go depth 4 searchmoves a2a3 h2h3", ""},
      {"searchmoves with one move", "position startpos", "go depth 4 searchmoves b1a3 zz11", "b1a3"},
      {"clocks", "position startpos moves e2e4", "go wtime 3000 btime 3000 winc 50 binc 50", ""},
      {"movestogo", "position startpos moves e2e4", "go wtime 3000 btime 3000 movestogo 5", ""},
      {"bare go", "position fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", "go depth 2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    const std::string best = e.searchFor({c.position, c.go}, &seen, 20000);
    ASSERT_FALSE(best.empty());
    if (!c.expected.empty()) {
      EXPECT_EQ(bestOf(best), c.expected);
    }
    if (std::string(c.name) == "searchmoves") {
      EXPECT_TRUE(bestOf(best) == "a2a3" || bestOf(best) == "h2h3") << best;
    }
    if (std::string(c.name) == "mate in one") {
      bool mateShown = false;
      for (const auto& l : seen) mateShown |= l.find("score mate 1 ") != std::string::npos;
      EXPECT_TRUE(mateShown);
    }
  }
  // depth: the last iteration reported is the one asked for.
  std::vector<std::string> seen;
  e.searchFor({"position fen " + MIDDLEGAME, "go depth 4"}, &seen);
  std::string lastDepth;
  for (const auto& l : seen)
    if (startsWith(l, "info depth") && l.find(" pv ") != std::string::npos) lastDepth = field(l, "depth");
  EXPECT_EQ(lastDepth, "4");
  // nodes: the search ends close to the limit (looked at every 1024 nodes).
  seen.clear();
  e.searchFor({"position fen " + MIDDLEGAME, "go nodes 60000"}, &seen);
  long lastNodes = 0;
  for (const auto& l : seen)
    if (!field(l, "nodes").empty()) lastNodes = std::stol(field(l, "nodes"));
  EXPECT_GT(lastNodes, 0);
  EXPECT_LE(lastNodes, 60000 + 2048);
  // movetime: the answer comes inside the time asked for, a tenth of it
  // (at most 100 ms) early, so that a GUI's clock, which also counts the
  // pipes, never sees it late.
  for (const auto& [movetime, due] : {std::pair{400L, 360L}, std::pair{1000L, 900L}, std::pair{2000L, 1900L}}) {
    SCOPED_TRACE(movetime);
    const auto start = Clock::now();
    e.searchFor({"position fen " + MIDDLEGAME, "go movetime " + std::to_string(movetime)});
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    EXPECT_GE(ms, due - 10);
    EXPECT_LT(ms, movetime);
  }
  // An info line carries every field a GUI shows.
  seen.clear();
  e.searchFor({"position fen " + MIDDLEGAME, "go depth 5"}, &seen);
  bool full = false;
  for (const auto& l : seen)
    full |= std::regex_search(l, std::regex(R"(^info depth 5 seldepth \d+ score cp -?\d+ nodes \d+ nps \d+ time \d+ hashfull \d+ pv [a-h][1-8][a-h][1-8])"));
  EXPECT_TRUE(full);
}

// A forced mate is reported as "mate N" with N counted on the line shown,
// and that line is legal move by move and ends in mate: for the side that
// mates (its moves are the odd plies) and for the side that is mated (the
// opponent's are the even ones).
TEST(UciProtocol, MateLinesReachTheMateForBothSides) {
  struct Case {
    const char* name;
    std::string fen;
    int mate;  // moves, negative for the mated side
  };
  const Case cases[] = {
      {"mated in two", "7k/p7/6K1/8/8/8/8/5Q2 b - - 0 1", -2},
      {"mating in two", "6k1/p7/6K1/8/8/8/8/5Q2 w - - 1 2", 2},
      {"mating in one", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},
  };
  UciEngine e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    const std::string best = e.searchFor({"ucinewgame", "position fen " + c.fen, "go depth 6"}, &seen);
    // The iterations' lines (with seldepth) that score a mate.
    std::vector<std::string> mateLines;
    for (const auto& l : seen)
      if (startsWith(l, "info depth ") && l.find(" seldepth ") != std::string::npos &&
          l.find(" score mate ") != std::string::npos)
        mateLines.push_back(l);
    ASSERT_FALSE(mateLines.empty());
    for (const std::string& l : mateLines) {
      SCOPED_TRACE(l);
      EXPECT_EQ(std::stoi(field(l, "mate")), c.mate);
      std::vector<std::string> pv;
      const std::size_t at = l.find(" pv ");
      ASSERT_NE(at, std::string::npos);
      std::istringstream words(l.substr(at + 4));
      for (std::string w; words >> w;) pv.push_back(w);
      // Mating in N takes 2N - 1 plies; mated in N, 2N.
      EXPECT_EQ(static_cast<int>(pv.size()), c.mate > 0 ? 2 * c.mate - 1 : -2 * c.mate);
      Chessboard b(ORV_RUN_DIR);
      ASSERT_TRUE(b.setGamePosition(c.fen));
      for (const std::string& text : pv) {
        Move* played = nullptr;
        for (Move* m : b.legalMoves())
          if (coordinateText(*m) == text) played = m;
        ASSERT_NE(played, nullptr) << text << " is not legal";
        ASSERT_TRUE(b.doMove(played));
      }
      EXPECT_TRUE(b.isCheck() && b.legalMoves().empty()) << "the line ends in mate";
      EXPECT_EQ(bestOf(best), pv.front());
    }
  }
}

TEST(UciProtocol, InfiniteWaitsForStopAndStopAndIsreadyAnswerAtOnce) {
  UciEngine e;
  std::vector<std::string> seen;
  e.p.send("position fen " + MIDDLEGAME);
  e.p.send("go infinite");
  // No bestmove before stop; isready is answered in the middle of the search.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long readyMs = e.answerTime("isready", [](const std::string& l) { return l == "readyok"; }, &seen);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long stopMs = e.answerTime("stop", isBestmove, &seen);
  for (const auto& l : seen) EXPECT_TRUE(isUciLine(l)) << l;
  int bestmoves = 0;
  for (const auto& l : seen) bestmoves += isBestmove(l);
  EXPECT_EQ(bestmoves, 1);
  EXPECT_TRUE(contains(legalMovesAt(MIDDLEGAME), bestOf(seen.back())));
  std::cout << "isready during search: " << readyMs << " ms, stop to bestmove: " << stopMs << " ms\n";
  EXPECT_LT(readyMs, 50);
  EXPECT_LT(stopMs, 50);
  // currmove at most once a second.
  int currmoves = 0;
  for (const auto& l : seen) currmoves += l.find(" currmove ") != std::string::npos;
  EXPECT_LE(currmoves, 2);
  // A second stop has no search to end: no second bestmove.
  e.p.send("stop");
  EXPECT_TRUE(e.ready());
}

TEST(UciProtocol, PonderHitAndPonderMiss) {
  UciEngine e;
  // Hit: no bestmove while pondering, then a timed search from the ponderhit.
  std::vector<std::string> seen;
  e.p.send("setoption name Ponder value true");
  e.p.send("position fen " + MIDDLEGAME);
  e.p.send("go ponder wtime 4000 btime 4000");
  auto early = e.p.readUntil(isBestmove, &seen, 800);
  EXPECT_FALSE(early.has_value()) << "bestmove while pondering";
  const long hitMs = e.answerTime("ponderhit", isBestmove, &seen);
  EXPECT_LT(hitMs, 1000);  // 4000 / 60 budget, twice over at most
  EXPECT_TRUE(contains(legalMovesAt(MIDDLEGAME), bestOf(seen.back())));
  // Miss: stop ends the ponder search with a bestmove, then the real search.
  seen.clear();
  e.p.send("position fen " + MIDDLEGAME);
  e.p.send("go ponder wtime 4000 btime 4000");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long stopMs = e.answerTime("stop", isBestmove, &seen);
  EXPECT_LT(stopMs, 50);
  const std::string best = e.searchFor({"position startpos moves d2d4", "go wtime 4000 btime 4000"}, &seen);
  EXPECT_TRUE(contains(legalMovesAt("", {"d2d4"}), bestOf(best)));
  int bestmoves = 0;
  for (const auto& l : seen) bestmoves += isBestmove(l);
  EXPECT_EQ(bestmoves, 2);
}

// The budget of a ponder search that the opponent's move confirms starts
// at the ponderhit: pondering longer than the budget must not make the
// answer come at once.
TEST(UciProtocol, PonderhitBudgetCountsFromThePonderhit) {
  UciEngine e;
  e.p.send("setoption name Ponder value true");
  e.p.send("position fen " + MIDDLEGAME);
  e.p.send("go ponder wtime 30000 btime 30000");  // a budget of 30000 / 60 = 500 ms
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<std::string> seen;
  const long hitMs = e.answerTime("ponderhit", isBestmove, &seen);
  std::cout << "ponderhit to bestmove: " << hitMs << " ms\n";
  EXPECT_GE(hitMs, 400);
  EXPECT_LT(hitMs, 1400);
  EXPECT_TRUE(contains(legalMovesAt(MIDDLEGAME), bestOf(seen.back())));
}

// A position line of millions of words (a GUI's fault, or a fuzzer's) is
// read as a stream: its moves are played as they come and the refusal at
// the game-length limit ends the reading. Time and memory stay near what
// the line itself costs.
TEST(UciProtocol, HugePositionLineCostsLittle) {
  struct Run {
    long peakKb;
    long ms;
  };
  auto run = [](const std::string& line) {
    EngineProcess p(NO_BOOK);
    p.send("uci");
    EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, nullptr, 10000));
    const auto sent = Clock::now();
    p.send(line);
    p.send("isready");
    std::vector<std::string> seen;
    EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "readyok"; }, &seen, 20000));
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
    p.send("go depth 2");
    auto best = p.readUntil(isBestmove, &seen, 10000);
    EXPECT_TRUE(best.has_value());
    p.send("quit");
    EXPECT_EQ(p.waitExit(10000), 0);
    for (const auto& l : seen) EXPECT_TRUE(isUciLine(l)) << l.substr(0, 200);
    return Run{p.maxRssKb(), ms};
  };
  const Run small = run("position startpos moves g1f3 g8f6 f3g1 f6g8");
  std::string huge = "position startpos moves";
  huge.reserve(8000100);
  while (huge.size() < 8000000) huge += " g1f3 g8f6 f3g1 f6g8";  // 1.6 million moves
  const Run big = run(huge);
  ASSERT_GT(small.peakKb, 0);
  std::cout << "8 MB position line: " << big.ms << " ms, peak " << big.peakKb << " KB against " << small.peakKb
            << " KB for a short one\n";
  // The line, its copy in the reader, at most once more: well under 40 MB.
  // Keeping every word as a string costs more than 80.
  EXPECT_LT(big.peakKb - small.peakKb, 40 * 1024);
  EXPECT_LT(big.ms, 3000);
}

TEST(UciProtocol, BadInputNeverBreaksTheEngine) {
  UciEngine e;
  std::vector<std::string> seen;
  for (const char* l : {"", "   ", "debug on", "hello world", "go nowhere fast", "position", "position fen",
                        "position startpos moves", "stop", "ponderhit", "register later", "go depth x",
                        "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", "go depth 2"})
    e.p.send(l);
  e.p.send(std::string(200000, 'x'));
  EXPECT_TRUE(e.ready());
  e.p.send("quit");
  const std::vector<std::string> rest = e.p.readAll(10000);
  EXPECT_EQ(e.p.waitExit(5000), 0);
}

TEST(UciProtocol, GoWithoutStopIsAnsweredBeforeTheNextCommand) {
  // A GUI that sends a new position during an infinite search still gets
  // exactly one bestmove per go; quit during a search ends the process.
  UciEngine e;
  std::vector<std::string> seen;
  e.p.send("position fen " + MIDDLEGAME);
  e.p.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  e.searchFor({"position startpos", "go depth 3"}, &seen);
  e.searchFor({}, &seen, 10000);
  int bestmoves = 0;
  for (const auto& l : seen) bestmoves += isBestmove(l);
  EXPECT_EQ(bestmoves, 2);
  e.p.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  e.p.send("quit");
  EXPECT_EQ(e.p.waitExit(2000), 0);
}

// With its input closed the GUI is gone: no "stop" can come, so a search
// with no end of its own must end at once, answer, and the process exit.
TEST(UciProtocol, EndOfInputEndsEverySearchWithItsAnswer) {
  for (const char* go : {"go infinite", "go", "go depth 1000", "go nodes 0", "go ponder wtime 100000 btime 100000",
                         "go mate 9223372036854775807", "go movetime 2147483647"}) {
    SCOPED_TRACE(go);
    UciEngine e;
    e.p.send("position fen " + MIDDLEGAME);
    e.p.send(go);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto closed = Clock::now();
    e.p.closeInput();
    const std::vector<std::string> rest = e.p.readAll(5000);
    EXPECT_EQ(e.p.waitExit(5000), 0);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count());
    EXPECT_LT(ms, 2000);
    ASSERT_FALSE(rest.empty());
    EXPECT_TRUE(isBestmove(rest.back())) << rest.back();
    EXPECT_TRUE(contains(legalMovesAt(MIDDLEGAME), bestOf(rest.back()))) << rest.back();
  }
}

TEST(UciProtocol, XboardStartIsUnchanged) {
  // Without "uci" first the start texts come as before, ahead of the first answer.
  EngineProcess p(std::nullopt);
  p.send("xboard");
  p.send("protover 2");
  std::vector<std::string> seen;
  ASSERT_TRUE(p.readUntil([](const std::string& l) { return startsWith(l, "feature myname"); }, &seen, 10000));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], "Error in settings file. Please correct or delete file to use standard values.");
  // The test directory holds no book: it comes from the program's own data, or not at all.
  EXPECT_TRUE(startsWith(seen[1], "reading bookfile: ")) << seen[1];
  EXPECT_EQ(seen[2], "Orv v1.06 started succesfully");
  EXPECT_TRUE(startsWith(seen[3], "feature ")) << seen[3];
  EXPECT_EQ(seen.back(), "feature myname=\"Orv v1.06\" done=1");
}

}  // namespace
}  // namespace orv::test
