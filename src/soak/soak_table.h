#pragma once
// What a soak run prints: one table of Orv's results, abnormal endings by
// kind and peak memory, per protocol and opponent, per time control and in
// all; the matches whose opponent never answered at its start; every
// abnormal ending with its game; and the run's verdict.
#include <filesystem>
#include <string>
#include <vector>

#include "soak/game_record.h"

namespace orv {

// The table's lines. An abnormal ending counts in its kind's column as
// "Orv's/the opponent's": an ending nobody is known to have caused (a stall)
// counts as Orv's.
[[nodiscard]] std::vector<std::string> soakTable(const std::vector<GameRecord>& games);
// Matches with a silent-start-N directory (a start whose opponent never
// answered, kept apart before the match was started again): a heading and
// one line per such start, or nothing.
[[nodiscard]] std::vector<std::string> silentStarts(const std::filesystem::path& soakDir);
// A heading naming `soakDirText` and one line per abnormal ending, or nothing.
[[nodiscard]] std::vector<std::string> abnormalEndings(const std::vector<GameRecord>& games,
                                                       const std::string& soakDirText);
// The run fails when a game ended abnormally by Orv's doing or by nobody's
// known doing (a game without a result), and with `opponentFaultsFail` on
// any abnormal ending at all.
[[nodiscard]] bool soakPasses(const std::vector<GameRecord>& games, bool opponentFaultsFail);

// The whole report on a soak directory: writes one line per game to
// soakDir/games.tsv, prints the table, the silent starts and the abnormal
// endings (naming the directory as `soakDirText`), and returns the exit
// status: 0 when the run passes, 1 when it fails, 2 when the directory cannot
// be read or games.tsv cannot be written.
[[nodiscard]] int soakReport(const std::filesystem::path& soakDir, const std::string& soakDirText,
                             bool opponentFaultsFail);

}  // namespace orv
