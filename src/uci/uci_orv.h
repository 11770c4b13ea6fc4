#pragma once
// UCIOrv: the UCI front end. Reads the GUI's lines, keeps the position and
// the options, and runs one search cycle per "go" while it goes on reading:
// "isready", "stop", "ponderhit" and "quit" are answered while the engine
// thinks.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "search/orv.h"
#include "search/search_cycle.h"
#include "uci/uci_go.h"
#include "uci/uci_info.h"
#include "util/input_reader.h"
#include "util/output.h"
#include "util/words.h"

namespace orv {

// True for the line a UCI GUI opens with ("uci", blanks around allowed).
[[nodiscard]] bool isUciHello(const std::string& line);

// The legal move of the position that UCI text names (e2e4, e7e8q, the
// promotion letter in either case; castling as the king's move), or null.
// A promotion written without its letter is the queen's.
[[nodiscard]] Move* findUciMove(Chessboard& cb, std::string_view text);

class UCIOrv {
 public:
  static constexpr int POLL_MS = 2;           // how often a running search is looked at
  static constexpr int64_t MAX_HASH_MB = 4096;
  // Move Overhead: ms of the clock kept for the GUI and the network on every
  // move (ClockState::moveOverhead), and taken off a movetime when that is
  // more than its built-in margin.
  static constexpr int64_t MAX_MOVE_OVERHEAD_MS = 5000;

  // `startTexts`: what the process start printed while the protocol was
  // not yet known; written as "info string" lines before the first answer.
  UCIOrv(Orv& engine, Chessboard& board, std::vector<HeldText> startTexts = {});
  ~UCIOrv();
  UCIOrv(const UCIOrv&) = delete;
  UCIOrv& operator=(const UCIOrv&) = delete;

  // The command loop; returns the exit status (0 after "quit" or the end of input).
  int uci(InputReader& keyb);

  enum class Outcome { Continue, Quit };
  // Handles one line that arrives while no search runs.
  Outcome handleLine(const std::string& line);

  // Table entries for a Hash value in MB, and back.
  [[nodiscard]] static int32_t entriesForMb(int64_t mb);
  // The Threads option's maximum: the machine's hardware threads, at most Orv::MAX_THREADS.
  [[nodiscard]] static int maxThreads() {
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, Orv::MAX_THREADS));
  }
  // The same, raised to the count in force when settings.ini asked for more
  // threads than the machine has: a spin's default lies within its range.
  [[nodiscard]] int threadsMax() const { return std::max(maxThreads(), orv.threadCount()); }
  [[nodiscard]] static int64_t mbForEntries(int64_t entries);
  // The Hash option's maximum: MAX_HASH_MB, or the size settings.ini's
  // hashsize= gave when that is more (a spin's default lies within its range).
  [[nodiscard]] int64_t hashMaxMb() const;

  // --- state ---
  Orv& orv;
  Chessboard& cb;
  UciInfo info;
  bool ponderOption = false;
  // UCI_AnalyseMode: the GUI analyses, so no search answers from the book.
  bool analyseMode = false;
  // What "bench [DEPTH]" runs (the program hands in the bench's report): on
  // a board of its own, to DEPTH (0: the signature's), each line to `print`.
  using BenchRunner = std::function<void(Chessboard& board, int depth,
                                         const std::function<void(const std::string&)>& print)>;
  BenchRunner benchRunner;

  // Playing strength: with UCI_LimitStrength the level UCI_Elo names,
  // otherwise Skill Level (FULL_STRENGTH: the engine unweakened); see
  // search/strength.h.
  void applyStrength();

 private:
  // What the protocol adds to a running search (cycle_.running(): its
  // bestmove is still owed).
  struct Search {
    bool holdAnswer = false;    // infinite or ponder: no bestmove before stop/ponderhit
    bool pondering = false;
    int64_t ponderhitBudgetMs = -1;  // the budget that starts at ponderhit; -1 none
    int64_t movetime = -1;      // "movetime": the engine's limit for it, ms; -1 none
  };

  void handshake();
  void printStartTexts();
  void setOption(const std::string& line);
  // The words after "position"; moves are played as they are read.
  void setPosition(Words words);
  // Says why in one info string; until the next accepted position every
  // "go" is answered "bestmove 0000" (cycle_.positionRefused()).
  void refusePosition(const std::string& why);
  void go(std::string_view parameters);
  // go perft DEPTH: the leaf counts of the legal-move tree per root move.
  void perft(Words words);
  static constexpr int MAX_PERFT_DEPTH = 20;
  // Looks at a running search: front-end deadline, end of the search.
  void pollSearch();
  // Handles a line that arrives during a search; Quit ends the process.
  Outcome handleDuringSearch(const std::string& line);
  // Stops the search at once and, unless `answer` is false, prints its bestmove.
  void finishSearch(bool answer);
  void ponderhit();
  void loadBook();
  // "bench [DEPTH]": the strong search's bench signature, as info strings.
  void bench(Words words);

  SearchCycle cycle_;
  Search search_;
  std::vector<HeldText> startTexts_;
  std::string bookFile_;
  std::string bookLoadedFrom_;
  int64_t hashMb_ = 0;
  bool limitStrength_ = false;
  int64_t elo_ = MAX_ELO;
  int64_t skillLevel_ = FULL_STRENGTH;
  int64_t moveOverhead_ = DEFAULT_MOVE_OVERHEAD_MS;
};

}  // namespace orv
