/*
 * Turns the game records of a soak directory into printed lines, a games.tsv file and an exit
 * status. soakReport drives the rest: it reads the records once, writes the file, then hands the
 * same vector to the table, the list of abnormal endings and the verdict, while silentStarts walks
 * the directory itself. The table is made in two passes, first tallying games into rows held in
 * one map, then formatting those rows. The line builders only return text; printing is left to
 * soakReport.
 */
#include "soak/soak_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>

#include "util/output.h"
#include <system_error>

namespace orv {

namespace {

// The abnormal kinds in the table's column order.
constexpr std::array<Ending, 5> ABNORMAL = {Ending::Time, Ending::Illegal, Ending::Crash, Ending::Claim,
                                            Ending::Stall};

// The tally of one table row. The maps hold only what occurred, so a reader has to take a missing
// key as zero.
struct Row {
  int games = 0;
  std::map<char, int> scores;                    // W, D, L
  std::map<Ending, std::array<int, 2>> abnormal;  // [0] Orv's or nobody's, [1] the opponent's
  std::vector<double> peaksKb;

  void add(const GameRecord& game) {
    ++games;
    ++scores[game.score];
    if (game.ending != Ending::Ok) ++abnormal[game.ending][game.fault == Fault::Opponent ? 1 : 0];
    // A peak of "-" adds no sample, so a row can have fewer peaks than games.
    if (game.peakKb != "-") peaksKb.push_back(leadingNumber(game.peakKb));
  }
};

// Runs snprintf twice, first to measure and then to write, so no fixed buffer limits the length.
// The extra byte takes the closing NUL and the last resize drops it; a negative return gives an
// empty text. Strings must be passed as c_str(), since the values go through C varargs.
std::string format(const char* pattern, auto... values) {
  const int n = std::snprintf(nullptr, 0, pattern, values...);
  std::string out(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern, values...);
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

// The peak at fraction p of the sorted peaks (nearest rank), in MB.
std::string peakMb(const Row& row, double p) {
  if (row.peaksKb.empty()) return "-";
  std::vector<double> sorted = row.peaksKb;
  std::sort(sorted.begin(), sorted.end());
  // Adding 0.5 before the cut rounds to the nearest index: with 4 peaks, p = 0.5 gives 1.5 + 0.5 =
  // 2, the third smallest. The empty case has to return earlier, as size() - 1 would wrap around.
  const size_t i = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return format("%.1f", sorted[i] / 1024.0);
}

std::string rowLine(const std::string& name, const Row& row) {
  auto score = [&](char s) {
    const auto it = row.scores.find(s);
    return it == row.scores.end() ? 0 : it->second;
  };
  std::string line = format("%-22s %5d %4d %4d %4d", name.c_str(), row.games, score('W'), score('D'), score('L'));
  for (Ending kind : ABNORMAL) {
    const auto it = row.abnormal.find(kind);
    const std::array<int, 2> counts = it == row.abnormal.end() ? std::array<int, 2>{0, 0} : it->second;
    // The pair is formatted first and then padded as one text, which keeps it under its seven-wide
    // heading in soakTable.
    line += format(" %7s", format("%d/%d", counts[0], counts[1]).c_str());
  }
  return line + "   " + peakMb(row, 0.0) + " / " + peakMb(row, 0.5) + " / " + peakMb(row, 1.0);
}

}  // namespace

std::vector<std::string> soakTable(const std::vector<GameRecord>& games) {
  // Rows in the order they first appear: protocol and opponent, then time
  // controls, then all games.
  std::vector<std::string> pairOrder, tcOrder;
  std::map<std::string, Row> rows;
  auto add = [&](const std::string& name, std::vector<std::string>* order, const GameRecord& game) {
    // The lookup must come before rows[name] creates the row, or no name would ever enter the
    // order list.
    if (order && !rows.contains(name)) order->push_back(name);
    rows[name].add(game);
  };
  for (const GameRecord& game : games) {
    add(game.protocol + " " + game.opponent, &pairOrder, game);
    add("tc " + game.timeControl, &tcOrder, game);
    add("all", nullptr, game);
  }
  std::vector<std::string> lines;
  lines.push_back(format("%-22s %5s %4s %4s %4s %7s %7s %7s %7s %7s   %s", "", "games", "W", "D", "L", "time",
                         "illegal", "crash", "claim", "stall", "Orv peak MB min / median / max"));
  for (const auto& name : pairOrder) lines.push_back(rowLine(name, rows[name]));
  for (const auto& name : tcOrder) lines.push_back(rowLine(name, rows[name]));
  // Without games this creates an empty row, which prints zeros and "-" for the peaks.
  lines.push_back(rowLine("all", rows["all"]));
  lines.push_back(
      "(W/D/L are Orv's; an abnormal ending counts as Orv's/the opponent's, by who lost it; a stall, with no "
      "result, as Orv's)");
  return lines;
}

std::vector<std::string> silentStarts(const std::filesystem::path& soakDir) {
  std::vector<std::pair<std::string, std::string>> starts;  // (path for the order, match name)
  std::error_code ec;
  // An error in the outer walk ends it with the starts found so far. Each match has its own error
  // code, so an unreadable one does not stop the others.
  for (std::filesystem::directory_iterator m(soakDir, ec), end; !ec && m != end; m.increment(ec)) {
    std::error_code inner;
    if (!m->is_directory(inner)) continue;
    for (std::filesystem::directory_iterator s(m->path(), inner); !inner && s != end; s.increment(inner))
      if (s->path().filename().string().rfind("silent-start-", 0) == 0)
        starts.emplace_back(s->path().string(), m->path().filename().string());
  }
  if (starts.empty()) return {};
  // Directory iteration has no set order; sorting by path makes the output repeatable and keeps a
  // match's starts together.
  std::sort(starts.begin(), starts.end());
  std::vector<std::string> lines{"opponents that never answered at their start (the match was started again):"};
  for (const auto& [path, match] : starts) {
    const std::optional<MatchInfo> info = readMatchInfo(soakDir / match);
    lines.push_back("  " + match + ": " +
                    (info ? info->opponent + " " + info->protocol + " " + info->timeControl : std::string()));
  }
  return lines;
}

std::vector<std::string> abnormalEndings(const std::vector<GameRecord>& games, const std::string& soakDirText) {
  std::vector<std::string> lines;
  for (const GameRecord& g : games)
    if (g.ending != Ending::Ok)
      lines.push_back("  " + std::string(endingName(g.ending)) + " (" + faultName(g.fault) + "): " + g.protocol + " " +
                      g.opponent + " " + g.timeControl + ", " + g.description);
  // The heading goes in last, so that a run without abnormal endings returns no lines at all.
  if (!lines.empty()) lines.insert(lines.begin(), "abnormal endings (files in " + soakDirText + "):");
  return lines;
}

bool soakPasses(const std::vector<GameRecord>& games, bool opponentFaultsFail) {
  return std::none_of(games.begin(), games.end(), [&](const GameRecord& g) {
    return g.ending != Ending::Ok && (g.fault != Fault::Opponent || opponentFaultsFail);
  });
}

int soakReport(const std::filesystem::path& soakDir, const std::string& soakDirText, bool opponentFaultsFail) {
  std::error_code ec;
  if (!std::filesystem::is_directory(soakDir, ec)) {
    printError("orv-soak: " + soakDirText + " is not a directory");
    return 2;
  }
  const std::vector<GameRecord> games = readSoak(soakDir);
  {
    std::ofstream tsv(soakDir / "games.tsv", std::ios::binary | std::ios::trunc);
    for (const GameRecord& game : games) tsv << tsvLine(game) << '\n';
    // Flushing here brings a failed write into the stream state while it can still be tested; the
    // destructor would not report it.
    tsv.flush();
    if (!tsv) {
      printError("orv-soak: cannot write " + (soakDir / "games.tsv").string());
      return 2;
    }
  }
  for (const std::string& line : soakTable(games)) printLine(line);
  for (const std::string& line : silentStarts(soakDir)) printLine(line);
  for (const std::string& line : abnormalEndings(games, soakDirText)) printLine(line);
  return soakPasses(games, opponentFaultsFail) ? 0 : 1;
}

}  // namespace orv
