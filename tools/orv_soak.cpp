// orv-soak: the verdict on refereed matches, from the files they left.
//
//   orv-soak table SOAK_DIR [--opponent-faults-fail 1]   the soak run's table and verdict
//   orv-soak endings PGN                                 each game's players, result and ending
//
// tools/soak.sh plays the matches and calls this at the end.
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "soak/game_record.h"
#include "soak/match_files.h"
#include "soak/soak_table.h"
#include "util/output.h"
#include "util/usage.h"

namespace {

constexpr const char* USAGE =
    "usage: orv-soak table SOAK_DIR [--opponent-faults-fail VALUE]\n"
    "       orv-soak endings PGN\n"
    "table: reads every match-* directory of a soak run (match.info, games.pgn,\n"
    "xboard.debug, memory/, load), writes one line per game to SOAK_DIR/games.tsv,\n"
    "prints the table of Orv's results, abnormal endings and peak memory, and\n"
    "exits with 1 when a game ended abnormally by Orv's doing or has no result\n"
    "(with --opponent-faults-fail 1, also by the opponent's), else 0.\n"
    "endings: one line per game of PGN: White, Black, the result, the kind of\n"
    "ending (ok, time, illegal, crash, claim, stall) and xboard's reason,\n"
    "separated by tabs.\n"
    "  -h, --help   print this text";

int usageError(const std::string& what) { return orv::usageError("orv-soak", what, USAGE); }

// The switch's value counts as on when it is the number 1 ("1", "1.0"), as
// the shell's comparison read it.
bool isOne(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0' && v == 1.0;
}

int endings(const std::string& pgnFile) {
  std::ifstream in(pgnFile, std::ios::binary);
  // No file yet is no game yet: xboard saves the PGN only after a game.
  for (const auto& g : orv::readPgnGames(in))
    orv::printLine(g.white + '\t' + g.black + '\t' + g.result + '\t' + orv::endingName(orv::endingKind(g.result, g.reason)) +
                   '\t' + g.reason);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help"))
    return orv::printUsage(USAGE);
  if (argc < 2) return usageError("no command");
  const std::string command = argv[1];
  if (command == "endings") {
    if (argc != 3) return usageError("endings takes one PGN file");
    return endings(argv[2]);
  }
  if (command == "table") {
    if (argc < 3) return usageError("table takes the soak directory");
    bool opponentFaultsFail = false;
    for (int i = 3; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--opponent-faults-fail" && i + 1 < argc)
        opponentFaultsFail = isOne(argv[++i]);
      else
        return usageError(std::string("unknown argument ") + argv[i]);
    }
    return orv::soakReport(argv[2], argv[2], opponentFaultsFail);
  }
  return usageError("unknown command " + command);
}
