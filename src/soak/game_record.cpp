#include "soak/game_record.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "util/numbers.h"

namespace orv {

namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return contains(text, p); });
}

// The seconds a move of a fixed-time control ("st1": 1 s), or nothing for
// other controls. A bare "st" is xboard's default of one second.
std::optional<int64_t> secondsPerMove(const std::string& tc) {
  if (tc.rfind("st", 0) != 0) return std::nullopt;
  const std::string digits = tc.substr(2);
  if (digits.empty()) return 1;
  int64_t secs = 0;
  if (readInteger(digits, secs, Overflow::Refuse) != NumberRead::Ok || secs > 1000000) return std::nullopt;
  return secs;
}

template <class Reader>
auto readFile(const std::filesystem::path& file, Reader reader) {
  std::ifstream in(file, std::ios::binary);
  return reader(in);
}

// Memory records whose file cannot be read say "-" for both fields: the
// status is then not a normal one.
MemoryRecord recordAt(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return MemoryRecord{"-", "-"};
  return readMemoryRecord(in);
}

GameRecord recordFor(const MatchInfo& info) {
  GameRecord game;
  game.opponent = info.opponent;
  game.protocol = info.protocol;
  game.timeControl = info.timeControl;
  return game;
}

}  // namespace

const char* endingName(Ending ending) {
  switch (ending) {
    case Ending::Ok: return "ok";
    case Ending::Time: return "time";
    case Ending::Illegal: return "illegal";
    case Ending::Crash: return "crash";
    case Ending::Claim: return "claim";
    case Ending::Stall: return "stall";
  }
  return "stall";
}

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::Nobody: return "-";
    case Fault::Orv: return "Orv";
    case Fault::Opponent: return "opp";
  }
  return "-";
}

Ending endingKind(const std::string& result, const std::string& reason) {
  if (result == "*") return Ending::Stall;
  // The first kind whose words the reason holds, in this order: a false
  // claim of an illegal move is a claim, a false claim of a win on time is
  // a claim, and a flag beside a mate is a forfeit on time.
  if (containsAny(reason, {"False", "false"})) return Ending::Claim;
  if (contains(reason, "llegal")) return Ending::Illegal;
  if (containsAny(reason, {"time", "Time", "forfeit"})) return Ending::Time;
  if (containsAny(reason, {"exit", "crash", "disconnect", "abort", "terminat"})) return Ending::Crash;
  if (containsAny(reason, {"mate", "Mate", "repetition", "50", "fifty", "material", "adjudication", "Resign", "resign"}) ||
      reason == "Drawn game")
    return Ending::Ok;
  return Ending::Stall;
}

std::optional<MatchInfo> readMatchInfo(const std::filesystem::path& matchDir) {
  std::ifstream in(matchDir / "match.info", std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  // Tab-separated fields; empty ones are skipped as the shell's read skips them.
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size() && fields.size() < 3) {
    while (i < line.size() && line[i] == '\t') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  fields.resize(3);
  return MatchInfo{fields[0], fields[1], fields[2]};
}

std::vector<GameRecord> readMatch(const std::filesystem::path& matchDir) {
  std::vector<GameRecord> games;
  const std::optional<MatchInfo> info = readMatchInfo(matchDir);
  if (!info) return games;
  const std::string matchName = matchDir.filename().string();
  const std::filesystem::path debugLog = matchDir / "xboard.debug";

  std::string load;
  if (const auto range = readFile(matchDir / "load", readLoadRange))
    load = ", load " + range->lowest + " to " + range->highest;

  // At a fixed time a move xboard calls no flags: Orv's moves are timed from
  // the log against the same limit.
  std::map<int, SlowMoves> slow;
  const std::optional<int64_t> moveSeconds = secondsPerMove(info->timeControl);
  if (moveSeconds)
    slow = readFile(debugLog, [&](std::istream& in) { return readSlowMoves(in, *moveSeconds * 1000); });

  // xboard starts Orv once for every game (an older layout, with Orv the
  // first engine, once more before the match): the last records are the
  // games'. A failure of an engine started before the match counts in game 1.
  const std::vector<std::filesystem::path> records = memoryRecordFiles(matchDir / "memory");
  const int saved = readFile(matchDir / "games.pgn", countSavedGames);
  const size_t skip = records.size() > static_cast<size_t>(saved) ? records.size() - saved : 0;
  std::string startup;
  for (size_t r = 0; r < skip; ++r) {
    const MemoryRecord record = recordAt(records[r]);
    if (!exitIsNormal(record.status)) startup = "Orv exited with status " + record.status + " before the match";
  }

  const std::vector<PgnGame> pgn = readFile(matchDir / "games.pgn", readPgnGames);
  for (size_t g = 0; g < pgn.size(); ++g) {
    const PgnGame& p = pgn[g];
    GameRecord game = recordFor(*info);
    game.ending = endingKind(p.result, p.reason);
    std::string reason = p.reason;
    if (p.result == "1-0") game.score = p.white == "Orv" ? 'W' : 'L';
    if (p.result == "0-1") game.score = p.black == "Orv" ? 'W' : 'L';
    if (p.result == "1/2-1/2") game.score = 'D';

    // The loser is the one at fault for a forfeit, an illegal move, a false
    // claim or a dead engine; a flag that fell beside a bare king (a draw)
    // is the other colour's.
    if (game.ending != Ending::Ok) {
      if (game.score == 'W') game.fault = Fault::Opponent;
      if (game.score == 'L') game.fault = Fault::Orv;
      if (reason.rfind("White wins on time", 0) == 0) game.fault = p.black == "Orv" ? Fault::Orv : Fault::Opponent;
      if (reason.rfind("Black wins on time", 0) == 0) game.fault = p.white == "Orv" ? Fault::Orv : Fault::Opponent;
    }

    // Orv's own record: a death by a signal other than xboard's TERM or KILL
    // at the end of the game, or an error exit, is a crash; so is the end of
    // its input or output (1, SIGPIPE) in a game it lost on time: it left.
    if (skip + g < records.size()) {
      const MemoryRecord record = recordAt(records[skip + g]);
      game.peakKb = record.peakKb;
      const bool leftAndFlagged = (record.status == "1" || record.status == "141") &&
                                  game.ending == Ending::Time && game.fault == Fault::Orv;
      if (!exitIsNormal(record.status) || leftAndFlagged) {
        game.ending = Ending::Crash;
        game.fault = Fault::Orv;
        reason += "; Orv exited with status " + record.status;
      }
    }
    if (g == 0 && !startup.empty()) {
      game.ending = Ending::Crash;
      game.fault = Fault::Orv;
      reason += "; " + startup;
    }
    if (const auto it = slow.find(static_cast<int>(g) + 1); it != slow.end()) {
      if (it->second.over > 0 && game.fault != Fault::Orv) {
        game.ending = Ending::Time;
        game.fault = Fault::Orv;
        reason += "; " + std::to_string(it->second.over) + " of Orv's moves over the " +
                  std::to_string(*moveSeconds) + " s limit, the slowest " + std::to_string(it->second.slowestMs) +
                  " ms";
      }
    }
    game.description = matchName + " game " + std::to_string(g + 1) + ": " + p.white + "-" + p.black + " " +
                       p.result + " {" + reason + "}" + load;
    games.push_back(std::move(game));
  }

  // Games never saved. The log tells why: an engine lost, an engine's move
  // refused (the log names who sent it), a ping never answered; otherwise
  // nobody moved.
  if (pgn.size() < 2) {
    const UnsavedCause cause = readFile(debugLog, readUnsavedCause);
    GameRecord unsaved = recordFor(*info);
    unsaved.ending = cause.kind == UnsavedCause::Kind::Crash     ? Ending::Crash
                     : cause.kind == UnsavedCause::Kind::Illegal ? Ending::Illegal
                                                                 : Ending::Stall;
    if (contains(cause.who, "first"))
      unsaved.fault = Fault::Opponent;
    else if (contains(cause.who, "second"))
      unsaved.fault = Fault::Orv;
    for (size_t g = pgn.size(); g < 2; ++g) {
      unsaved.description = matchName + " game " + std::to_string(g + 1) + ": no result" +
                            (cause.text.empty() ? "" : " (" + cause.text + ")") + load;
      games.push_back(unsaved);
    }
  }
  return games;
}

std::vector<GameRecord> readSoak(const std::filesystem::path& soakDir) {
  std::vector<std::filesystem::path> matches;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(soakDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("match-", 0) == 0) matches.push_back(it->path());
  std::sort(matches.begin(), matches.end());
  std::vector<GameRecord> games;
  for (const auto& dir : matches) {
    std::vector<GameRecord> match = readMatch(dir);
    games.insert(games.end(), match.begin(), match.end());
  }
  return games;
}

std::string tsvLine(const GameRecord& game) {
  // A tab inside a reason would split the description field: a blank instead.
  std::string description = game.description;
  std::replace(description.begin(), description.end(), '\t', ' ');
  return game.opponent + '\t' + game.protocol + '\t' + game.timeControl + '\t' + game.score + '\t' +
         endingName(game.ending) + '\t' + faultName(game.fault) + '\t' + game.peakKb + '\t' + description;
}

}  // namespace orv
