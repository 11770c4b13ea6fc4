#include "soak/match_files.h"

#include <algorithm>
#include <system_error>

#include "util/numbers.h"
#include "util/words.h"

namespace orv {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text after a tag's opening quote, up to the first character in `stops`.
std::string tagValue(const std::string& line, std::string_view prefix, std::string_view stops) {
  const std::string rest = line.substr(prefix.size());
  return rest.substr(0, std::min(rest.size(), rest.find_first_of(stops)));
}

// The first and the last word of a line ("" for a line of blanks).
std::string firstWord(const std::string& line) { return std::string(Words(line).next()); }
std::string lastWord(const std::string& line) {
  std::string_view last;
  Words words(line);
  for (std::string_view w = words.next(); !w.empty(); w = words.next()) last = w;
  return std::string(last);
}

// A debug-log line is "<ms since xboard started> <text>". Returns the
// milliseconds and the text after the one blank, or nothing for any other line.
std::optional<int64_t> logTime(const std::string& line, std::string& text) {
  size_t digits = 0;
  while (digits < line.size() && isDigit(line[digits])) ++digits;
  if (digits == 0 || digits >= line.size() || line[digits] != ' ') return std::nullopt;
  // A count too long for 64 bits is a time beyond any move's.
  int64_t ms = 0;
  if (readInteger(std::string_view(line).substr(0, digits), ms, Overflow::Clamp) != NumberRead::Ok) return std::nullopt;
  text = line.substr(digits + 1);
  return ms;
}

// For a log line's text: the engine it speaks to or for ("first"/"second")
// when it begins with `arrow` ('>' xboard to the engine, '<' the engine to
// xboard) and the engine's name, then blanks and a colon; the text after the
// colon goes to `rest`.
std::optional<std::string> engineLine(const std::string& text, char arrow, std::string& rest) {
  if (text.empty() || text[0] != arrow) return std::nullopt;
  for (const char* engine : {"first", "second"}) {
    const std::string name(engine);
    if (text.compare(1, name.size(), name) != 0) continue;
    size_t i = 1 + name.size();
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    rest = text.substr(i + 1);
    return name;
  }
  return std::nullopt;
}

std::string skipSpaces(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

}  // namespace

double leadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  double sign = 1.0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1.0;
    ++i;
  }
  double value = 0.0;
  while (i < text.size() && isDigit(text[i])) value = value * 10.0 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && isDigit(text[i]); ++i, scale /= 10.0) value += (text[i] - '0') * scale;
  }
  return sign * value;
}

// --- the PGN ---

std::vector<PgnGame> readPgnGames(std::istream& in) {
  std::vector<PgnGame> games;
  // White starts empty for every game; Black and the result carry over when
  // a game lacks their tags, as xboard never writes such a game.
  PgnGame game;
  std::string text;  // the movetext, its lines joined by blanks
  auto finish = [&] {
    if (!game.white.empty()) {
      // The last complete {…} comment. A '{' with no '}' after it ends the
      // search: no later comment can be complete either.
      game.reason.clear();
      size_t from = 0;
      for (;;) {
        const size_t open = text.find('{', from);
        if (open == std::string::npos) break;
        const size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        game.reason = text.substr(open + 1, close - open - 1);
        from = close + 1;
      }
      games.push_back(game);
    }
    game.white.clear();
    text.clear();
  };
  std::string line;
  while (std::getline(in, line)) {
    if (startsWith(line, "[Event ")) finish();
    if (startsWith(line, "[White \"")) game.white = tagValue(line, "[White \"", " \"");
    if (startsWith(line, "[Black \"")) game.black = tagValue(line, "[Black \"", " \"");
    if (startsWith(line, "[Result \"")) game.result = tagValue(line, "[Result \"", "\"");
    if (startsWith(line, "[")) continue;
    text += ' ';
    text += line;
  }
  finish();
  return games;
}

int countSavedGames(std::istream& in) {
  int saved = 0;
  std::string line;
  while (std::getline(in, line))
    if (startsWith(line, "[Result ")) ++saved;
  return saved;
}

// --- Orv's memory records ---

MemoryRecord readMemoryRecord(std::istream& in) {
  std::string line;
  std::getline(in, line);
  Words words(line);
  MemoryRecord record;
  record.peakKb = words.next();
  record.status = trimBlanks(words.rest());
  return record;
}

std::vector<std::filesystem::path> memoryRecordFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool exitIsNormal(const std::string& status) {
  for (const char* normal : {"0", "1", "141", "143", "137", "running"})
    if (status == normal) return true;
  return false;
}

// --- xboard's debug log ---

std::map<int, SlowMoves> readSlowMoves(std::istream& log, int64_t limitMs) {
  std::map<int, SlowMoves> games;
  int game = 0;
  constexpr int64_t NOTHING_SENT = -1;  // log times are never negative
  int64_t sent = NOTHING_SENT;         // when xboard last sent Orv a line
  std::string line, text, rest;
  while (std::getline(log, line)) {
    if (startsWith(line, "New game (")) {
      games[++game];
      continue;
    }
    const std::optional<int64_t> ms = logTime(line, text);
    if (!ms) continue;
    if (engineLine(text, '>', rest) == "second") {
      sent = *ms;
    } else if (engineLine(text, '<', rest) == "second" && startsWith(skipSpaces(rest), "move ")) {
      if (sent != NOTHING_SENT && game > 0) {
        const int64_t took = *ms - sent;
        SlowMoves& g = games[game];
        g.slowestMs = std::max(g.slowestMs, took);
        if (took > limitMs) ++g.over;
      }
      sent = NOTHING_SENT;
    }
  }
  return games;
}

UnsavedCause readUnsavedCause(std::istream& log) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  UnsavedCause cause;

  // A lost connection: the first in the log.
  for (const std::string& line : lines) {
    size_t at = std::string::npos;
    std::string found;
    for (const char* engine : {"first", "second"}) {
      const std::string phrase = std::string("Error writing to ") + engine + " chess program";
      const size_t p = line.find(phrase);
      if (p < at) at = p, found = phrase;
    }
    if (!found.empty()) {
      cause.kind = UnsavedCause::Kind::Crash;
      cause.text = cause.who = found;
      return cause;
    }
  }

  // A refused move: the last, and the engine line that ends with that move.
  const std::string forfeit = "Forfeit due to invalid move: ";
  std::optional<std::string> refused;
  for (const std::string& line : lines) {
    for (size_t p = line.find(forfeit); p != std::string::npos; p = line.find(forfeit, p + 1)) {
      size_t end = p + forfeit.size();
      while (end < line.size() && std::string_view("abcdefgh12345678qrbn").find(line[end]) != std::string_view::npos)
        ++end;
      refused = line.substr(p + forfeit.size(), end - p - forfeit.size());
    }
  }
  if (refused) {
    cause.kind = UnsavedCause::Kind::Illegal;
    cause.text = forfeit + *refused;
    const std::string tail = "move " + *refused;
    for (const std::string& line : lines) {
      // "<first : move e7e5" or "<second: move e7e5" at the end of the line.
      if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
      const std::string head = line.substr(0, line.size() - tail.size());
      const size_t colon = head.size() >= 2 && head.compare(head.size() - 2, 2, ": ") == 0 ? head.size() - 2 : std::string::npos;
      if (colon == std::string::npos) continue;
      size_t nameEnd = colon;
      while (nameEnd > 0 && head[nameEnd - 1] == ' ') --nameEnd;
      for (const char* engine : {"<first", "<second"}) {
        const size_t n = std::string_view(engine).size();
        if (nameEnd >= n && head.compare(nameEnd - n, n, engine) == 0) cause.who = line.substr(nameEnd - n);
      }
    }
    return cause;
  }

  // A ping never answered: each engine's last ping, cleared by its pong.
  std::map<std::string, std::string> unanswered;
  std::string text, rest;
  for (const std::string& line : lines) {
    if (!logTime(line, text)) continue;
    std::optional<std::string> engine = engineLine(text, '>', rest);
    if (!engine) engine = engineLine(text, '<', rest);
    if (!engine) continue;
    if (!startsWith(rest, " ping ") && !startsWith(rest, " pong ")) continue;
    const std::string number = lastWord(line);
    if (line.find(" ping ") != std::string::npos) {
      unanswered[*engine] = number;
    } else if (auto it = unanswered.find(*engine); it != unanswered.end() && it->second == number) {
      unanswered.erase(it);
    }
  }
  if (!unanswered.empty()) {
    // The opponent (first) is named before Orv when both went quiet.
    const auto& [engine, number] = *unanswered.begin();
    cause.text = cause.who = engine + " engine never answered ping " + number;
  }
  return cause;
}

// --- the machine's load ---

std::optional<LoadRange> readLoadRange(std::istream& in) {
  // Sorted as sort -n sorts: by the leading number, ties by the whole line.
  std::vector<std::pair<double, std::string>> samples;
  for (std::string line; std::getline(in, line);) samples.emplace_back(leadingNumber(line), line);
  if (samples.empty()) return std::nullopt;
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  return LoadRange{firstWord(lo->second), firstWord(hi->second)};
}

}  // namespace orv
