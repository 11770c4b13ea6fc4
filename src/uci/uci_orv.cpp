#include "uci/uci_orv.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "board/move_text.h"
#include "board/perft.h"
#include "eval/strong_eval.h"
#include "search/search_params.h"
#include "search/time_manager.h"
#include "util/numbers.h"
#include "util/version.h"

namespace orv {

namespace {

std::vector<std::string> allWords(const std::string& line) {
  std::vector<std::string> words;
  Words w(line);
  for (std::string_view word = w.next(); !word.empty(); word = w.next()) words.emplace_back(word);
  return words;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string join(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to && i < words.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += words[i];
  }
  return s;
}


}  // namespace

bool isUciHello(const std::string& line) {
  Words w(line);
  return w.next() == "uci" && w.next().empty();
}

Move* findUciMove(Chessboard& cb, std::string_view text) { return findMove(cb, text, 'q'); }

// ---------------------------------------------------------------------------
// Set-up and options
// ---------------------------------------------------------------------------

UCIOrv::UCIOrv(Orv& engine, Chessboard& board, std::vector<HeldText> startTexts)
    : orv(engine), cb(board), info(board), cycle_(engine, board), startTexts_(std::move(startTexts)) {
  bookFile_ = orv.conf.book;
  if (orv.conf.useBook) bookLoadedFrom_ = orv.conf.book;
  hashMb_ = mbForEntries(orv.conf.hashsize);
  orv.listener = &info;
  // UCI, which the classic engine never spoke, plays the strong search
  // unless the settings choose.
  if (!orv.conf.searchKindGiven) {
    orv.chooseSearch(SearchKind::Strong);
    orv.readyTables();
  }
}

UCIOrv::~UCIOrv() {
  cycle_.join();  // before the listener goes: the search reports to it
  orv.listener = nullptr;
}

int32_t UCIOrv::entriesForMb(int64_t mb) {
  const int32_t entries = Orv::hashsizeForBytes(mb * 1024 * 1024);
  return std::clamp<int32_t>(entries, 1, MAX_HASHSIZE);
}

int64_t UCIOrv::mbForEntries(int64_t entries) {
  const int64_t mb =
      (Orv::tableBytes(static_cast<int32_t>(std::clamp<int64_t>(entries, 1, MAX_HASHSIZE))) + 512 * 1024) / (1024 * 1024);
  // Not capped at MAX_HASH_MB: the largest hashsize= takes more, and the
  // option announces the size in force.
  return std::max<int64_t>(mb, 1);
}

int64_t UCIOrv::hashMaxMb() const { return std::max(MAX_HASH_MB, mbForEntries(orv.conf.hashsize)); }

void UCIOrv::printStartTexts() {
  // The start texts come as pieces (the book line is written in two parts):
  // join them, then send each line as an info string; error texts keep
  // going to standard error.
  std::string pending;
  for (const HeldText& t : startTexts_) {
    if (t.error) {
      writeHeld({t});
      continue;
    }
    pending += t.text;
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty()) printLine("info string " + line);
    }
  }
  if (!pending.empty()) printLine("info string " + pending);
  startTexts_.clear();
}

void UCIOrv::handshake() {
  printLine(std::string("id name ") + UCI_NAME);
  printLine(std::string("id author ") + AUTHOR);
  auto check = [](bool b) { return b ? "true" : "false"; };
  printLine("option name Hash type spin default " + std::to_string(mbForEntries(orv.conf.hashsize)) +
            " min 1 max " + std::to_string(hashMaxMb()));
  printLine("option name Clear Hash type button");
  // The count in force: settings.ini's threads= until the GUI sets another.
  printLine("option name Threads type spin default " + std::to_string(orv.threadCount()) + " min 1 max " +
            std::to_string(threadsMax()));
  printLine("option name Move Overhead type spin default " + std::to_string(moveOverhead_) + " min 0 max " +
            std::to_string(MAX_MOVE_OVERHEAD_MS));
  printLine(std::string("option name Ponder type check default ") + check(ponderOption));
  printLine(std::string("option name UCI_AnalyseMode type check default ") + check(analyseMode));
  printLine("option name MultiPV type spin default " + std::to_string(orv.multiPV) + " min 1 max " +
            std::to_string(Orv::MAX_LINES));
  printLine(std::string("option name UCI_LimitStrength type check default ") + check(limitStrength_));
  printLine("option name UCI_Elo type spin default " + std::to_string(elo_) + " min " + std::to_string(MIN_ELO) +
            " max " + std::to_string(MAX_ELO));
  printLine("option name Skill Level type spin default " + std::to_string(skillLevel_) + " min 0 max " +
            std::to_string(FULL_STRENGTH));
  printLine(std::string("option name UCI_Chess960 type check default ") + check(cb.chess960));
  printLine(std::string("option name OwnBook type check default ") + check(orv.conf.useBook));
  printLine("option name BookFile type string default " + (bookFile_.empty() ? std::string("<empty>") : bookFile_));
  printLine("option name Contempt type spin default " +
            std::to_string(static_cast<int>(std::lround(orv.contemptBase * 100.0f))) + " min -500 max 500");
  printLine(std::string("option name UseNullMove type check default ") + check(orv.conf.useNullMove));
  printLine(std::string("option name UseFutility type check default ") + check(orv.conf.useFutility));
  printLine(std::string("option name UseLMR type check default ") + check(orv.conf.useLMR));
  printLine(std::string("option name Search type combo default ") +
            searchKindName(orv.conf.searchKind) + " var classic var strong");
  printLine(std::string("option name Weights type combo default ") + weightsChoiceName(orv.conf.weightsChoice) +
            " var auto var original var tuned");
  printLine(std::string("option name StrongEval type combo default ") + strongEvalName(orv.conf.strongEval) +
            " var modern var classic");
  // A tuning build offers the strong search's margins, after every other option.
  if (TUNING_BUILD)
    for (int i = 0; i < SEARCH_PARAM_COUNT; ++i) {
      const SearchParam& p = SEARCH_PARAMS[i];
      printLine(std::string("option name ") + p.name + " type spin default " + std::to_string(searchParamValue(i)) +
                " min " + std::to_string(p.min) + " max " + std::to_string(p.max));
    }
  printLine("uciok");
}

void UCIOrv::applyStrength() {
  orv.setStrengthLevel(limitStrength_ ? levelForElo(elo_) : static_cast<int32_t>(skillLevel_));
}

void UCIOrv::loadBook() {
  if (bookFile_.empty() || bookLoadedFrom_ == bookFile_) return;
  // The book reports its loading in the xboard form; say it as info strings.
  holdOutput();
  orv.book.load(bookFile_);
  startTexts_ = releaseOutput();
  printStartTexts();
  bookLoadedFrom_ = bookFile_;
}

void UCIOrv::setOption(const std::string& line) {
  const std::vector<std::string> w = allWords(line);
  // setoption name <name words> [value <value words>]
  std::size_t nameAt = 0, valueAt = w.size();
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (nameAt == 0 && lower(w[i]) == "name") nameAt = i + 1;
    else if (nameAt != 0 && lower(w[i]) == "value") { valueAt = i; break; }
  }
  if (nameAt == 0) {
    printLine("info string setoption without a name ignored");
    return;
  }
  const std::string name = lower(join(w, nameAt, valueAt));
  const std::string value = valueAt < w.size() ? join(w, valueAt + 1, w.size()) : "";
  auto boolValue = [&](bool& target) {
    const std::string v = lower(value);
    if (v == "true" || v == "false") target = v == "true";
    else printLine("info string option " + name + " needs true or false, not \"" + value + "\"");
  };
  auto intValue = [&](int64_t lo, int64_t hi, int64_t& out) {
    // Digits beyond 64 bits read as the nearest end: the option's own range
    // clamps them further.
    int64_t v = 0;
    if (readInteger(value, v, Overflow::Clamp) != NumberRead::Ok) {
      printLine("info string option " + name + " needs a whole number, not \"" + value + "\"");
      return false;
    }
    out = std::clamp(v, lo, hi);
    return true;
  };
  if (name == "hash") {
    int64_t mb = 0;
    if (intValue(1, hashMaxMb(), mb) && mb != hashMb_) {
      if (orv.resizeTable(entriesForMb(mb)))
        hashMb_ = mb;
      else
        printLine("info string no memory for Hash " + std::to_string(mb) + " MB; the table stays at " +
                  std::to_string(hashMb_) + " MB");
    }
  } else if (name == "threads") {
    int64_t n = 0;
    if (intValue(1, threadsMax(), n) && !orv.setThreads(static_cast<int>(n), cb))
      printLine("info string no memory for " + std::to_string(n) + " threads; searching with " +
                std::to_string(orv.threadCount()));
  } else if (name == "move overhead") {
    intValue(0, MAX_MOVE_OVERHEAD_MS, moveOverhead_);
  } else if (name == "clear hash") {
    orv.clearTable();
  } else if (name == "ponder") {
    boolValue(ponderOption);
  } else if (name == "uci_analysemode") {
    boolValue(analyseMode);
  } else if (name == "multipv") {
    int64_t n = 0;
    if (intValue(1, Orv::MAX_LINES, n)) orv.multiPV = static_cast<int32_t>(n);
  } else if (name == "uci_limitstrength") {
    boolValue(limitStrength_);
    applyStrength();
  } else if (name == "uci_elo") {
    if (intValue(MIN_ELO, MAX_ELO, elo_)) applyStrength();
  } else if (name == "skill level") {
    if (intValue(0, FULL_STRENGTH, skillLevel_)) applyStrength();
  } else if (name == "uci_chess960") {
    // Castling as Chess960 has it from the next position on (the king
    // taking its rook, FEN rights in X-FEN or Shredder-FEN); the book stays
    // out of such games.
    bool on = cb.chess960;
    boolValue(on);
    if (on != cb.chess960) {
      cb.chess960 = on;
      cb.reset();
    }
  } else if (name == "ownbook") {
    boolValue(orv.conf.useBook);
    if (orv.conf.useBook) loadBook();
  } else if (name == "bookfile") {
    bookFile_ = value == "<empty>" ? "" : value;
    orv.conf.book = bookFile_;
    if (orv.conf.useBook) loadBook();
  } else if (name == "contempt") {
    int64_t cp = 0;
    if (intValue(-500, 500, cp)) {
      orv.contemptBase = static_cast<float>(cp) / 100.0f;
      orv.contempt = orv.contemptBase;
    }
  } else if (name == "usenullmove") {
    boolValue(orv.conf.useNullMove);
  } else if (name == "usefutility") {
    boolValue(orv.conf.useFutility);
  } else if (name == "uselmr") {
    boolValue(orv.conf.useLMR);
  } else if (name == "search") {
    if (SearchKind kind = orv.conf.searchKind; searchKindNamed(lower(value), kind))
      orv.chooseSearch(kind);
    else
      printLine("info string option search needs classic or strong, not \"" + value + "\"");
  } else if (name == "strongeval") {
    if (!strongEvalNamed(lower(value), orv.conf.strongEval))
      printLine("info string option strongeval needs modern or classic, not \"" + value + "\"");
  } else if (name == "weights") {
    if (!weightsChoiceNamed(lower(value), orv.conf.weightsChoice))
      printLine("info string option weights needs auto, original or tuned, not \"" + value + "\"");
    else if (orv.conf.weightsChoice == WeightsChoice::Tuned && !orv.tunedWeights)
      printLine("info string no tuned weights were read; playing with the original weights");
  } else if (const int param = TUNING_BUILD ? searchParamIndex(name) : -1; param >= 0) {
    // A margin under tuning: a value outside its range is refused, not
    // clamped, so a tuner never plays with another value than it asked for
    // (the range is checked on the 64-bit value, before it is narrowed).
    const SearchParam& p = SEARCH_PARAMS[param];
    int64_t v = 0;
    if (readInteger(value, v, Overflow::Refuse) != NumberRead::Ok || v < p.min || v > p.max ||
        !setSearchParam(param, static_cast<int>(v)))
      printLine(std::string("info string option ") + p.name + " needs a whole number from " + std::to_string(p.min) +
                " to " + std::to_string(p.max) + ", not \"" + value + "\"; it stays " +
                std::to_string(searchParamValue(param)));
  } else {
    printLine("info string no option named " + name);
  }
  // The search that will play has its table ready before the GUI's isready
  // is answered, and the other one's memory is given back.
  if (name == "search" || name == "threads" || name == "skill level" || name == "uci_limitstrength" ||
      name == "uci_elo")
    if (!orv.readyTables())
      printLine("info string no memory for the table of " + std::to_string(hashMb_) + " MB");
}

// ---------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------

void UCIOrv::refusePosition(const std::string& why) {
  cb.reset();
  cycle_.refusePosition(why);
  printLine("info string position refused: " + why + "; no move is played until a position is accepted");
}

void UCIOrv::setPosition(Words words) {
  cycle_.acceptPosition();
  const std::string_view kind = words.next();
  std::string_view w = words.next();
  if (kind == "startpos") {
    cb.reset();
  } else if (kind == "fen") {
    // The board reads six fields at most and ignores the rest.
    std::vector<std::string> fields;
    for (; !w.empty() && w != "moves"; w = words.next())
      if (fields.size() < 6) fields.emplace_back(w);
    if (fields.empty()) return refusePosition("position fen without a FEN");
    std::string error;
    // The board refuses material no game can produce, among other faults.
    bool ok = cb.setGamePosition(join(fields, 0, fields.size()), &error);
    // Some tools name an en-passant square that no double push explains:
    // the position itself is good.
    if (!ok && fields.size() >= 4 && fields[3] != "-" && error.find("en-passant") != std::string::npos) {
      std::vector<std::string> without = fields;
      without[3] = "-";
      std::string again;
      if (cb.setGamePosition(join(without, 0, without.size()), &again)) {
        printLine("info string en-passant square " + fields[3] + " ignored: no double push leads to it");
        ok = true;
      }
    }
    if (!ok) return refusePosition("illegal FEN (" + error + ")");
  } else {
    return refusePosition("position needs startpos or fen");
  }
  while (!w.empty() && w != "moves") w = words.next();
  // The moves are read one at a time from the line and played at once.
  int number = 0;
  for (w = words.next(); !w.empty(); w = words.next()) {
    ++number;
    const std::string where = "move " + std::to_string(number) + " (" + std::string(w) + ")";
    // The search needs room for its own plies beyond the game's.
    if (cb.movenr >= MAX_GAME_MOVENR)
      return refusePosition(where + " makes the game longer than the " + std::to_string(MAX_GAME_MOVENR - 1) +
                            " plies Orv can search from");
    Move* m = findUciMove(cb, w);
    if (m == nullptr) return refusePosition(where + " is not a legal move in its position");
    if (!cb.doMove(m)) return refusePosition(where + " makes the game too long");
  }
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------

void UCIOrv::perft(Words words) {
  int64_t depth = 0;
  const std::string_view text = words.next();
  if (readInteger(text, depth, Overflow::Refuse) != NumberRead::Ok || depth < 1 || depth > MAX_PERFT_DEPTH) {
    printLine("info string go perft needs a depth from 1 to " + std::to_string(MAX_PERFT_DEPTH) + ", not \"" +
              std::string(text) + "\"");
    return;
  }
  if (cycle_.positionRefused()) {
    printLine("info string no position to count from: the last position command was refused");
    return;
  }
  // One line per root move, then the total, as other engines print them
  // (as info strings: nothing but UCI lines reaches the GUI).
  uint64_t nodes = 0;
  for (Move* m : cb.legalMoves()) {
    if (!cb.doMove(m)) continue;
    const uint64_t n = orv::perft(cb, static_cast<int>(depth) - 1);
    cb.undoMove();
    nodes += n;
    printLine("info string " + coordinateText(*m) + ": " + std::to_string(n));
  }
  printLine("info string Nodes searched: " + std::to_string(nodes));
}

void UCIOrv::go(std::string_view parameters) {
  if (Words words(parameters); words.next() == "perft") return perft(words);
  const GoParams p = parseGo(parameters);
  search_ = Search{};
  if (cycle_.positionRefused()) {
    // The GUI's position is not on the board: any move would be one of
    // another position.
    printLine("info string no position to search: the last position command was refused");
    printLine("bestmove 0000");
    return;
  }
  const std::vector<Move*> legal = cb.legalMoves();
  if (legal.empty()) {
    printLine("info string no legal move in this position");
    printLine("bestmove 0000");
    return;
  }
  SearchRequest request;
  for (const std::string& text : p.searchmoves) {
    Move* m = findUciMove(cb, text);
    if (m == nullptr) {
      printLine("info string searchmoves: " + text + " is not a legal move here");
      continue;
    }
    if (std::find(request.rootMoves.begin(), request.rootMoves.end(), m) == request.rootMoves.end())
      request.rootMoves.push_back(m);
  }

  // Far beyond any search's deepest iteration, and small enough to double.
  constexpr int64_t deepest = 1000;
  if (p.depth > 0) {
    request.depth = static_cast<int>(std::min<int64_t>(p.depth, Orv::MAX_PLY));
    request.askedDepth = static_cast<int32_t>(std::min(p.depth, deepest));
  } else if (p.mate > 0) {
    request.depth = static_cast<int>(2 * std::min<int64_t>(p.mate, Orv::MAX_PLY / 2));
    request.askedDepth = static_cast<int32_t>(2 * std::min(p.mate, deepest));
  }
  else if (p.infinite) request.depth = Orv::MAX_PLY;
  if (p.depth == 1 && !orv.strongPlays()) printLine("info string depth 2 is the least depth Orv searches");
  request.nodeLimit = p.nodes > 0 ? p.nodes : 0;
  // Only a game move may come from the book: a go that gives the clock of
  // the side to move (pondering included), outside UCI_AnalyseMode and not
  // infinite. Analysis panels send movetime or infinite and must get a
  // searched move with its score and line; depth, nodes, mate and a bare go
  // are fixed searches, searched as asked.
  request.bookAllowed = !analyseMode && !p.infinite && p.hasClock(cb.wturn);

  search_.holdAnswer = p.infinite || p.ponder;
  search_.pondering = p.ponder;
  if (!p.infinite) {
    if (p.movetime > 0) {
      const int32_t ms = static_cast<int32_t>(std::min<int64_t>(p.movetime, std::numeric_limits<int32_t>::max()));
      // The GUI's limit: the move is due a little before it.
      search_.movetime = fixedTimeLimit(ms, static_cast<int32_t>(moveOverhead_));
      if (!p.ponder) {
        request.moveTimeMs = search_.movetime;
        request.deadlineMs = search_.movetime;
      }
    } else if (p.hasClock(cb.wturn)) {
      ClockState clock = clockFor(p, cb.wturn, cb.movenr);
      clock.moveOverhead = static_cast<int32_t>(moveOverhead_);
      // The playing search's own budget is the backstop.
      const int32_t budget = orv.budgetFor(clock, cb, p.ponder);
      if (p.ponder) {
        // Worked out now, while the engine is the front end's; it counts
        // from "ponderhit", and until then the search has no clock.
        search_.ponderhitBudgetMs = std::max<int32_t>(budget, 0);
      } else {
        request.clock = clock;
        request.deadlineMs = hardLimitFor(budget, clock.orvsTime, clock.moveOverhead);
      }
    }
  }
  info.startSearch(orv.multiPV);
  cycle_.start(request);
}

void UCIOrv::ponderhit() {
  if (!cycle_.running() || !search_.pondering) return;
  search_.pondering = false;
  search_.holdAnswer = false;
  const int64_t now = cycle_.elapsedMs();
  if (search_.movetime > 0) {
    cycle_.setDeadline(now + search_.movetime);
  } else if (search_.ponderhitBudgetMs >= 0) {
    // The ponder search goes on as a timed search; its budget counts from now.
    cycle_.setDeadline(now + search_.ponderhitBudgetMs);
  }
}

void UCIOrv::pollSearch() {
  if (!cycle_.running()) return;
  if (!search_.pondering && cycle_.pastDeadline()) cycle_.stop();
  if (cycle_.done() && !search_.holdAnswer) finishSearch(true);
}

void UCIOrv::finishSearch(bool answer) {
  if (!cycle_.running()) return;
  cycle_.join();
  if (!answer) return;
  Move* best = cycle_.checkedMove();
  if (best == nullptr) {
    printLine("bestmove 0000");
    return;
  }
  // The expected reply: the table's move for the position after ours.
  std::string ponder;
  if (cb.doMove(best)) {
    if (Move* expected = orv.tableMove(cb); expected != nullptr) {
      for (Move* reply : cb.legalMoves())
        if (reply == expected) ponder = " ponder " + coordinateText(*reply);
    }
    cb.undoMove();
  }
  printLine("bestmove " + coordinateText(*best) + ponder);
}

UCIOrv::Outcome UCIOrv::handleDuringSearch(const std::string& line) {
  const std::string_view first = Words(line).next();
  if (first.empty()) return Outcome::Continue;
  if (first == "isready") {
    printLine("readyok");
  } else if (first == "stop") {
    search_.holdAnswer = false;
    finishSearch(true);
  } else if (first == "ponderhit") {
    ponderhit();
  } else if (first == "quit") {
    finishSearch(false);
    return Outcome::Quit;
  } else if (first == "position" || first == "go" || first == "ucinewgame" || first == "setoption") {
    // The GUI moved on without "stop": this search's answer comes first.
    search_.holdAnswer = false;
    finishSearch(true);
    return handleLine(line);
  } else if (first == "uci") {
    handshake();
  }
  return Outcome::Continue;
}

void UCIOrv::bench(Words words) {
  int64_t depth = 0;
  if (const std::string_view text = words.next(); !text.empty()) {
    if (readInteger(text, depth, Overflow::Refuse) != NumberRead::Ok || depth < 1 || depth > Orv::MAX_DEPTH) {
      printLine("info string bench needs a depth from 1 to " + std::to_string(Orv::MAX_DEPTH) + ", not \"" +
                std::string(text) + "\"");
      return;
    }
  }
  if (!benchRunner) {
    printLine("info string bench is not available in this program");
    return;
  }
  // A board of its own over the same moves (and an engine of its own): the
  // game's position, table and options stay as they are.
  auto board = std::make_unique<Chessboard>(cb.movetable);
  benchRunner(*board, static_cast<int>(depth), [](const std::string& line) { printLine("info string " + line); });
}

// ---------------------------------------------------------------------------
// Command loop
// ---------------------------------------------------------------------------

UCIOrv::Outcome UCIOrv::handleLine(const std::string& line) {
  Words words(line);
  const std::string_view first = words.next();
  if (first.empty()) return Outcome::Continue;
  if (first == "uci") {
    handshake();
  } else if (first == "isready") {
    printLine("readyok");
  } else if (first == "ucinewgame") {
    cb.reset();
    orv.poseval = 0.0f;  // the last game's score must not steer this game's clock
    orv.clearTable();
  } else if (first == "setoption") {
    setOption(line);
  } else if (first == "position") {
    setPosition(words);
  } else if (first == "go") {
    go(words.rest());
  } else if (first == "bench") {
    bench(words);
  } else if (first == "eval") {
    // The strong evaluation of the position, term by term.
    for (const std::string& text : strongEvalListing(cb, playingStrongWeights())) printLine("info string " + text);
  } else if (first == "quit") {
    return Outcome::Quit;
  }
  // "stop" and "ponderhit" with no search, "debug", "register" and unknown
  // lines: nothing to do, and nothing a GUI could misread is printed.
  return Outcome::Continue;
}

int UCIOrv::uci(InputReader& keyb) {
  // From here on a GUI reads this output: nothing but UCI lines.
  setUciOutput(true);
  printStartTexts();
  std::string line;
  for (;;) {
    if (!cycle_.running()) {
      if (!keyb.next(line)) return 0;  // the GUI closed the pipe: as "quit"
      if (handleLine(line) == Outcome::Quit) return 0;
      continue;
    }
    switch (keyb.next(line, std::chrono::milliseconds(POLL_MS))) {
      case InputReader::Status::Line:
        if (handleDuringSearch(line) == Outcome::Quit) return 0;
        pollSearch();
        break;
      case InputReader::Status::Timeout:
        pollSearch();
        break;
      case InputReader::Status::End:
        // The GUI is gone and no line waits: nobody can stop this search
        // any more, and it may have no end of its own (infinite, ponder, a
        // depth or node count far off). It ends now with its answer.
        search_.holdAnswer = false;
        finishSearch(true);
        return 0;
    }
  }
}

}  // namespace orv
