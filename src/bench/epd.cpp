#include "bench/epd.h"

#include <string_view>

#include "board/castling.h"
#include "board/chessboard.h"
#include "board/move_text.h"
#include "bench/bench.h"
#include "search/orv.h"
#include "util/words.h"

namespace orv {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }
bool isPieceLetter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

}  // namespace

bool parseEpdLine(const std::string& raw, EpdRecord& out, std::string& error) {
  error.clear();
  out = EpdRecord{};
  const std::string_view line = trimBlanks(raw);
  if (line.empty() || line[0] == '#') return false;

  // Four FEN fields.
  Words words(line);
  std::vector<std::string> fields;
  for (std::string_view w = words.next(); !w.empty(); w = fields.size() < 4 ? words.next() : std::string_view())
    fields.emplace_back(w);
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
  std::string_view ops = words.rest();
  while (!ops.empty()) {
    const std::size_t semicolon = ops.find(';');
    Words op(ops.substr(0, semicolon));
    ops = semicolon == std::string_view::npos ? std::string_view() : ops.substr(semicolon + 1);
    const std::string_view opcode = op.next();
    if (opcode == "bm" || opcode == "am") {
      auto& list = opcode == "bm" ? out.bm : out.am;
      for (std::string_view san = op.next(); !san.empty(); san = op.next()) list.emplace_back(san);
    } else if (opcode == "id") {
      std::string_view rest = trimBlanks(op.rest());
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
  std::string s(trimBlanks(sanIn));
  while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?')) s.pop_back();
  if (s.empty()) return nullptr;
  const std::vector<Move*> legal = cb.legalMoves();

  if (s == "O-O" || s == "0-0" || s == "O-O-O" || s == "0-0-0") {
    const bool kingside = s.size() == 3;
    for (Move* m : legal)
      if (m->castle && isLongCastling(*m) != kingside) return m;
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
