#pragma once
// Reading the files one refereed match leaves behind: the PGN xboard saved,
// xboard's debug log, Orv's memory records (one per start of the engine) and
// the machine's load samples. Every reader takes any bytes: a file cut off
// mid-line, a foreign line or a number too long for 64 bits is read past,
// never trusted.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The number a text begins with, as the shell's tools read one (awk's $n+0,
// sort -n): blanks, a sign, digits and a fraction; 0 when there is none.
[[nodiscard]] double leadingNumber(const std::string& text);

// --- the PGN ---

// One saved game: the first word of each player's name, the result tag and
// the game's last comment, which is xboard's reason for the end.
struct PgnGame {
  std::string white;
  std::string black;
  std::string result;
  std::string reason;
};
// The games of a PGN file in order. A game counts from its Event tag and
// only with a White tag.
[[nodiscard]] std::vector<PgnGame> readPgnGames(std::istream& in);
// How many games xboard has saved so far: the lines that begin "[Result ".
[[nodiscard]] int countSavedGames(std::istream& in);

// --- Orv's memory records ---

// "peak-KB exit-status" as the engine watcher writes it; the status is
// "running" while the engine lives. Both are texts: the verdict compares the
// status with the normal endings and the table reads the peak as a number.
struct MemoryRecord {
  std::string peakKb;
  std::string status;
};
// The record's first line: its first word and the rest, trimmed.
[[nodiscard]] MemoryRecord readMemoryRecord(std::istream& in);
// The record files of a match's memory folder, sorted by name, which is the
// engine's start time: the order of the games.
[[nodiscard]] std::vector<std::filesystem::path> memoryRecordFiles(const std::filesystem::path& folder);
// True for an end of Orv's process that is no fault of its own: quit (0),
// the end of its input or output when the GUI went away (1; 141 is SIGPIPE),
// xboard's TERM or KILL after the game (143, 137), or still running.
[[nodiscard]] bool exitIsNormal(const std::string& status);

// --- xboard's debug log ---

// Orv's moves in one game, timed as xboard's clock times them: from the
// last line xboard sent Orv (the second engine) to Orv's move.
struct SlowMoves {
  int64_t slowestMs = 0;
  int over = 0;  // moves that took longer than the limit
};
// Per game of the log (numbered from 1 by xboard's "New game (" lines).
[[nodiscard]] std::map<int, SlowMoves> readSlowMoves(std::istream& log, int64_t limitMs);

// Why games that were never saved ended, from the whole log: the first lost
// connection to an engine, else the last move xboard refused (with the
// engine line that sent it), else an engine that never answered a ping.
struct UnsavedCause {
  enum class Kind { Stall, Crash, Illegal };
  Kind kind = Kind::Stall;
  std::string text;  // what the log says, "" when it says nothing
  std::string who;   // the log's words that name the engine ("first" is the opponent, "second" Orv)
};
[[nodiscard]] UnsavedCause readUnsavedCause(std::istream& log);

// --- the machine's load ---

// The lowest and highest load average sampled during the match, as written
// (empty when there were no samples).
struct LoadRange {
  std::string lowest;
  std::string highest;
};
[[nodiscard]] std::optional<LoadRange> readLoadRange(std::istream& in);

}  // namespace orv
