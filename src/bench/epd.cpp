#include "bench/epd.h"

#include <sstream>

#include "board/chessboard.h"
#include "bench/bench.h"
#include "search/orv.h"

namespace orv {

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }
bool isPieceLetter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

}  // namespace

bool parseEpdLine(const std::string& raw, EpdRecord& out, std::string& error) {
  error.clear();
  out = EpdRecord{};
  const std::string line = trim(raw);
  if (line.empty() || line[0] == '#') return false;

  // Four whitespace-separated FEN fields.
  std::size_t pos = 0;
  std::vector<std::string> fields;
  while (fields.size() < 4) {
    const auto b = line.find_first_not_of(" \t", pos);
    if (b == std::string::npos) break;
    auto e = line.find_first_of(" \t", b);
    if (e == std::string::npos) e = line.size();
    fields.push_back(line.substr(b, e - b));
    pos = e;
  }
  if (fields.size() < 4) {
    error = "fewer than four FEN fields";
    return false;
  }
  if (fields[0].find('/') == std::string::npos) {
    error = "no piece placement";
    return false;
  }
  out.fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " 0 1";

  // Operations: opcode operands ; ...
  std::stringstream ops(pos < line.size() ? line.substr(pos) : std::string());
  std::string op;
  while (std::getline(ops, op, ';')) {
    op = trim(op);
    if (op.empty()) continue;
    std::istringstream words(op);
    std::string opcode;
    words >> opcode;
    if (opcode == "bm" || opcode == "am") {
      std::string san;
      auto& list = opcode == "bm" ? out.bm : out.am;
      while (words >> san) list.push_back(san);
    } else if (opcode == "id") {
      std::string rest;
      std::getline(words, rest);
      rest = trim(rest);
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      out.id = rest;
    }
  }
  if (out.bm.empty() && out.am.empty()) {
    error = "no bm or am operation";
    return false;
  }
  return true;
}

Move* findSanMove(Chessboard& cb, const std::string& sanIn) {
  std::string s = trim(sanIn);
  while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?')) s.pop_back();
  if (s.empty()) return nullptr;
  const std::vector<Move*> legal = cb.legalMoves();

  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    const bool kingside = s.size() == 3;
    for (Move* m : legal)
      if (m->castle && (m->dcol == 4) != kingside) return m;
    return nullptr;
  }

  char promotion = 0;
  if (const auto eq = s.find('='); eq != std::string::npos) {
    if (eq + 1 >= s.size()) return nullptr;
    promotion = upper(s[eq + 1]);
    s = s.substr(0, eq);
  } else if (s.size() >= 3 && isPieceLetter(upper(s.back())) && isRank(s[s.size() - 2]) &&
             !isPieceLetter(s.front()) ) {
    promotion = upper(s.back());
    s.pop_back();
  }
  if (promotion != 0 && !(promotion == 'Q' || promotion == 'R' || promotion == 'B' || promotion == 'N'))
    return nullptr;

  char piece = 'P';
  std::size_t start = 0;
  if (isPieceLetter(s[0])) {
    piece = s[0];
    start = 1;
  }
  std::string rest;
  for (std::size_t i = start; i < s.size(); ++i)
    if (s[i] != 'x' && s[i] != ':' && s[i] != '-') rest += s[i];
  if (rest.size() < 2 || rest.size() > 4) return nullptr;
  const char df = rest[rest.size() - 2], dr = rest[rest.size() - 1];
  if (!isFile(df) || !isRank(dr)) return nullptr;
  const std::string disambiguation = rest.substr(0, rest.size() - 2);
  for (char c : disambiguation)
    if (!isFile(c) && !isRank(c)) return nullptr;
  const int drow = dr - '1' + 2, dcol = df - 'a' + 2;

  Move* match = nullptr;
  int count = 0;
  for (Move* m : legal) {
    if (m->castle || upper(m->piece) != piece || m->drow != drow || m->dcol != dcol) continue;
    if (promotion != 0 ? !(m->promote && upper(m->promotion) == promotion) : m->promote) continue;
    bool fits = true;
    for (char c : disambiguation) {
      if (isFile(c) && m->ocol != c - 'a' + 2) fits = false;
      if (isRank(c) && m->orow != c - '1' + 2) fits = false;
    }
    if (!fits) continue;
    match = m;
    ++count;
  }
  return count == 1 ? match : nullptr;
}

EpdOutcome searchEpd(Orv& engine, Chessboard& board, const EpdRecord& rec, int depth, int movetime) {
  EpdOutcome out;
  std::string error;
  if (!board.setPosition(rec.fen, &error)) {
    out.error = "bad position: " + error;
    return out;
  }
  if (board.legalMoves().empty()) {
    out.error = "no legal moves";
    return out;
  }
  std::vector<Move*> best, avoid;
  for (const auto& san : rec.bm) {
    Move* m = findSanMove(board, san);
    if (m == nullptr) {
      out.error = "bm " + san + " is not a legal move here";
      return out;
    }
    best.push_back(m);
    out.expected += (out.expected.empty() ? "bm " : " ") + san;
  }
  for (const auto& san : rec.am) {
    Move* m = findSanMove(board, san);
    if (m == nullptr) {
      out.error = "am " + san + " is not a legal move here";
      return out;
    }
    avoid.push_back(m);
    out.expected += (out.expected.empty() ? "am " : " am ") + san;
  }
  engine.moveTimeLimit = movetime;
  engine.set(board, depth);
  engine.run();
  engine.moveTimeLimit = 0;
  Move* found = engine.bestSoFar;
  out.found = found ? coordinateText(*found) : "none";
  bool ok = found != nullptr;
  if (ok && !best.empty()) {
    bool inBest = false;
    for (Move* m : best) inBest = inBest || m == found;
    ok = inBest;
  }
  for (Move* m : avoid) ok = ok && m != found;
  out.solved = ok;
  return out;
}

}  // namespace orv
