#pragma once
// One record per game of a refereed match, and the rules that decide how a
// game ended and whose fault an abnormal ending was.
//
// A match directory holds: match.info (opponent, protocol, time control,
// opening number and FEN, tab-separated), games.pgn, xboard.debug, memory/
// (one record per start of Orv, named by the start time) and load (the
// load average sampled every 10 s). A match is two games.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "soak/match_files.h"

namespace orv {

// How a game ended. Ok: mate, a draw rule, a draw claim xboard checked, a
// resignation or xboard's adjudication. The others are abnormal: a forfeit on
// time, an illegal move, an engine that ended or lost its connection, a false
// claim (of a result or of an illegal move), or no result at all (also a
// reason not known here).
enum class Ending { Ok, Time, Illegal, Crash, Claim, Stall };
// The name in the games file and the table: ok, time, illegal, crash, claim, stall.
[[nodiscard]] const char* endingName(Ending ending);
// The kind of ending from the PGN result and xboard's last comment.
[[nodiscard]] Ending endingKind(const std::string& result, const std::string& reason);

// Whose doing an abnormal ending was: "-" (nobody known), "Orv" or "opp".
enum class Fault { Nobody, Orv, Opponent };
[[nodiscard]] const char* faultName(Fault fault);

struct MatchInfo {
  std::string opponent;
  std::string protocol;  // xboard or uci
  std::string timeControl;
};
// match.info's first line; nothing when the file cannot be read.
[[nodiscard]] std::optional<MatchInfo> readMatchInfo(const std::filesystem::path& matchDir);

struct GameRecord {
  std::string opponent;
  std::string protocol;
  std::string timeControl;
  char score = '-';  // Orv's result: W, D, L, or - without one
  Ending ending = Ending::Stall;
  Fault fault = Fault::Nobody;
  std::string peakKb = "-";  // Orv's peak memory from its record, "-" without one
  std::string description;   // "match-0003 game 2: Orv-fairymax 1-0 {reason}, load 0.5 to 1.2"
};

// Everything one match's files say about its two games (more when the PGN
// holds more). Nothing for a directory without match.info.
[[nodiscard]] std::vector<GameRecord> readMatch(const std::filesystem::path& matchDir);
// The games of every match-* directory of a soak directory, in match order.
[[nodiscard]] std::vector<GameRecord> readSoak(const std::filesystem::path& soakDir);

// The record as one line of games.tsv (without the line end): opponent,
// protocol, time control, score, ending, fault, peak KB, description.
[[nodiscard]] std::string tsvLine(const GameRecord& game);

}  // namespace orv
