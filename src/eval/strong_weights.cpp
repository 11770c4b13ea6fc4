#include "eval/strong_weights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

#include "util/data_file.h"
#include "util/words.h"

namespace orv {

namespace {

const char* const PIECE_NAMES[6] = {"PAWN", "KNIGHT", "BISHOP", "ROOK", "QUEEN", "KING"};
const char* const ATTACKER_NAMES[4] = {"KNIGHT", "BISHOP", "ROOK", "QUEEN"};

std::string squareName(int rank, int file) {
  return std::string(1, static_cast<char>('A' + file)) + std::to_string(rank + 1);
}

std::string rankName(int index) { return index == 0 ? "NONE" : "R" + std::to_string(index + 1); }

std::vector<std::string> makeNames() {
  std::vector<std::string> n(STRONG_TERM_COUNT);
  using namespace term;
  for (int p = 0; p < 5; ++p) n[MATERIAL + p] = std::string("MATERIAL_") + PIECE_NAMES[p];
  for (int i = 0; i < PST_PAWN_SQUARES; ++i) n[PST_PAWN + i] = "PST_PAWN_" + squareName(i / 4 + 1, i % 4);
  for (int p = 1; p < 6; ++p)
    for (int i = 0; i < PST_PIECE_SQUARES; ++i)
      n[PST_KNIGHT + (p - 1) * PST_PIECE_SQUARES + i] = std::string("PST_") + PIECE_NAMES[p] + "_" + squareName(i / 4, i % 4);
  const int mobStart[4] = {MOBILITY_KNIGHT, MOBILITY_BISHOP, MOBILITY_ROOK, MOBILITY_QUEEN};
  const int mobSize[4] = {9, 14, 15, 28};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < mobSize[k]; ++i)
      n[mobStart[k] + i] = std::string("MOBILITY_") + ATTACKER_NAMES[k] + "_" + std::to_string(i);
  for (int k = 0; k < 4; ++k) n[KING_ATTACKER + k] = std::string("KING_ATTACKER_") + ATTACKER_NAMES[k];
  n[KING_ZONE_ATTACKS] = "KING_ZONE_ATTACKS";
  n[KING_WEAK_SQUARES] = "KING_WEAK_SQUARES";
  for (int k = 0; k < 4; ++k) n[SAFE_CHECK + k] = std::string("SAFE_CHECK_") + ATTACKER_NAMES[k];
  for (int i = 0; i < PAWN_RANKS; ++i) {
    n[SHELTER_KING_FILE + i] = "SHELTER_KING_FILE_" + rankName(i);
    n[SHELTER_SIDE_FILE + i] = "SHELTER_SIDE_FILE_" + rankName(i);
    n[STORM_FREE + i] = "STORM_FREE_" + rankName(i);
    n[STORM_BLOCKED + i] = "STORM_BLOCKED_" + rankName(i);
  }
  n[ISOLATED] = "ISOLATED";
  n[DOUBLED] = "DOUBLED";
  n[BACKWARD] = "BACKWARD";
  for (int i = 0; i < 6; ++i) {
    n[CONNECTED + i] = "CONNECTED_R" + std::to_string(i + 2);
    n[PHALANX + i] = "PHALANX_R" + std::to_string(i + 2);
    n[PASSED + i] = "PASSED_R" + std::to_string(i + 2);
    n[PASSED_FREE + i] = "PASSED_FREE_R" + std::to_string(i + 2);
  }
  n[PASSED_OWN_KING] = "PASSED_OWN_KING_DISTANCE";
  n[PASSED_ENEMY_KING] = "PASSED_ENEMY_KING_DISTANCE";
  n[PASSED_SUPPORTED] = "PASSED_SUPPORTED";
  n[BISHOP_PAIR] = "BISHOP_PAIR";
  n[KNIGHT_OUTPOST] = "KNIGHT_OUTPOST";
  n[BISHOP_OUTPOST] = "BISHOP_OUTPOST";
  n[ROOK_OPEN_FILE] = "ROOK_OPEN_FILE";
  n[ROOK_SEMI_OPEN_FILE] = "ROOK_SEMI_OPEN_FILE";
  n[ROOK_SEVENTH] = "ROOK_SEVENTH";
  n[QUEEN_OPEN_FILE] = "QUEEN_OPEN_FILE";
  n[QUEEN_SEVENTH] = "QUEEN_SEVENTH";
  n[MINOR_BEHIND_PAWN] = "MINOR_BEHIND_PAWN";
  n[TRAPPED_BISHOP] = "TRAPPED_BISHOP";
  n[TRAPPED_ROOK] = "TRAPPED_ROOK";
  n[THREAT_BY_PAWN] = "THREAT_BY_PAWN";
  n[THREAT_MINOR_ON_ROOK] = "THREAT_MINOR_ON_ROOK";
  n[THREAT_MINOR_ON_QUEEN] = "THREAT_MINOR_ON_QUEEN";
  n[THREAT_ROOK_ON_QUEEN] = "THREAT_ROOK_ON_QUEEN";
  n[HANGING] = "HANGING";
  n[TEMPO] = "TEMPO";
  return n;
}

// Distance of a rank (0..7) or folded file (0..3) from the centre, in half squares: 1, 3, 5, 7.
int rankFromCentre(int rank) { return std::abs(2 * rank - 7); }
int fileFromCentre(int folded) { return 7 - 2 * folded; }

StrongWeights makeDefaults() {
  StrongWeights d;
  auto& w = d.w;
  using namespace term;
  const Score material[5] = {{85, 110}, {330, 310}, {350, 330}, {470, 540}, {1000, 1010}};
  for (int p = 0; p < 5; ++p) w[MATERIAL + p] = material[p];

  // Pawns: centre pawns forward in the middlegame, every pawn forward in the endgame.
  for (int i = 0; i < PST_PAWN_SQUARES; ++i) {
    const int rank = i / 4 + 1, folded = i % 4;
    const int centre = folded >= 2 ? 1 : 0;
    w[PST_PAWN + i] = {(rank - 1) * (2 + 4 * centre) - (rank == 1 && folded == 3 ? 10 : 0) - 4 * (folded == 0),
                       (rank - 1) * 8 - 8};
  }
  for (int i = 0; i < PST_PIECE_SQUARES; ++i) {
    const int rank = i / 4, folded = i % 4;
    const int d = rankFromCentre(rank) + fileFromCentre(folded);  // 2 (centre) .. 14 (corner)
    // Knights: strongly central, best a little forward.
    w[PST_KNIGHT + i] = {30 - 5 * d + (rank >= 3 && rank <= 5 ? 8 : 0), 25 - 4 * d};
    // Bishops: mildly central, long diagonals, not on the back rank in the middlegame.
    w[PST_BISHOP + i] = {12 - 2 * d + (rank == folded || rank == 7 - folded ? 6 : 0) - (rank == 0 ? 8 : 0),
                         10 - 2 * d};
    // Rooks: central files in the middlegame, the seventh rank.
    w[PST_ROOK + i] = {(folded >= 2 ? 6 : 0) - (folded == 0 ? 4 : 0) + (rank == 6 ? 12 : 0), rank == 6 ? 10 : 0};
    // Queens: away from the edges, not early in the enemy camp.
    w[PST_QUEEN + i] = {6 - d + (rank >= 5 ? -6 : 0), 20 - 3 * d};
    // King: behind its pawns on the wings in the middlegame, central in the endgame.
    const int kingMg = rank == 0 ? (folded == 1 ? 30 : folded == 0 ? 20 : folded == 2 ? 5 : -5)
                                 : (rank == 1 ? (folded <= 1 ? 5 : -15) : -20 - 10 * rank);
    w[PST_KING + i] = {kingMg, 40 - 6 * d};
  }
  // Mobility: a penalty for few safe squares, a bonus for many, flattening out.
  auto mobility = [&](int start, int size, int par, int mgStep, int egStep) {
    for (int n = 0; n < size; ++n) {
      const int x = n - par;
      // Being shut in costs more than freedom earns; the gain flattens out.
      const int shaped = x < 0 ? x + x / 2 : (x <= 4 ? x : 4 + (x - 4) / 2);
      w[start + n] = {mgStep * shaped, egStep * shaped};
    }
  };
  mobility(MOBILITY_KNIGHT, 9, 4, 6, 5);
  mobility(MOBILITY_BISHOP, 14, 6, 5, 5);
  mobility(MOBILITY_ROOK, 15, 6, 3, 5);
  mobility(MOBILITY_QUEEN, 28, 10, 2, 3);

  const Score attacker[4] = {{18, 0}, {14, 0}, {20, 0}, {35, 0}};
  for (int k = 0; k < 4; ++k) w[KING_ATTACKER + k] = attacker[k];
  w[KING_ZONE_ATTACKS] = {7, 0};
  w[KING_WEAK_SQUARES] = {9, 0};
  const Score check[4] = {{45, 5}, {30, 5}, {45, 10}, {35, 10}};
  for (int k = 0; k < 4; ++k) w[SAFE_CHECK + k] = check[k];
  const int shelterKing[PAWN_RANKS] = {-40, 12, 6, -8, -18, -24, -28};
  const int shelterSide[PAWN_RANKS] = {-22, 8, 4, -4, -10, -14, -18};
  const int stormFree[PAWN_RANKS] = {0, -10, -35, -22, -10, -4, 0};
  const int stormBlocked[PAWN_RANKS] = {0, 0, -14, -6, -2, 0, 0};
  for (int i = 0; i < PAWN_RANKS; ++i) {
    w[SHELTER_KING_FILE + i] = {shelterKing[i], 0};
    w[SHELTER_SIDE_FILE + i] = {shelterSide[i], 0};
    w[STORM_FREE + i] = {stormFree[i], 0};
    w[STORM_BLOCKED + i] = {stormBlocked[i], 0};
  }
  w[ISOLATED] = {-8, -14};
  w[DOUBLED] = {-10, -24};
  w[BACKWARD] = {-8, -10};
  const Score connected[6] = {{5, 2}, {7, 4}, {10, 8}, {18, 16}, {30, 28}, {50, 45}};
  const Score phalanx[6] = {{3, 1}, {5, 3}, {8, 6}, {15, 12}, {25, 22}, {40, 35}};
  const Score passed[6] = {{4, 10}, {6, 15}, {10, 25}, {22, 45}, {42, 80}, {70, 130}};
  const Score passedFree[6] = {{0, 0}, {0, 4}, {4, 10}, {8, 25}, {16, 45}, {30, 80}};
  for (int i = 0; i < 6; ++i) {
    w[CONNECTED + i] = connected[i];
    w[PHALANX + i] = phalanx[i];
    w[PASSED + i] = passed[i];
    w[PASSED_FREE + i] = passedFree[i];
  }
  w[PASSED_OWN_KING] = {0, -3};
  w[PASSED_ENEMY_KING] = {0, 6};
  w[PASSED_SUPPORTED] = {3, 8};
  w[BISHOP_PAIR] = {30, 50};
  w[KNIGHT_OUTPOST] = {25, 15};
  w[BISHOP_OUTPOST] = {14, 6};
  w[ROOK_OPEN_FILE] = {28, 10};
  w[ROOK_SEMI_OPEN_FILE] = {12, 6};
  w[ROOK_SEVENTH] = {10, 25};
  w[QUEEN_OPEN_FILE] = {5, 5};
  w[QUEEN_SEVENTH] = {5, 15};
  w[MINOR_BEHIND_PAWN] = {10, 2};
  w[TRAPPED_BISHOP] = {-100, -100};
  w[TRAPPED_ROOK] = {-45, -10};
  w[THREAT_BY_PAWN] = {50, 40};
  w[THREAT_MINOR_ON_ROOK] = {40, 40};
  w[THREAT_MINOR_ON_QUEEN] = {45, 45};
  w[THREAT_ROOK_ON_QUEEN] = {40, 40};
  w[HANGING] = {25, 15};
  w[TEMPO] = {15, 5};
  return d;
}

bool readInt(std::string_view word, int32_t& out) {
  if (word.empty() || word[0] == '+') return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end;
}

StrongWeights& playing() {
  static StrongWeights w = StrongWeights::defaults();
  return w;
}

}  // namespace

const StrongWeights& StrongWeights::defaults() {
  static const StrongWeights d = makeDefaults();
  return d;
}

const std::string& strongTermName(int i) {
  static const std::vector<std::string> names = makeNames();
  return names[static_cast<std::size_t>(i)];
}

const char* strongTermGroup(int i) {
  using namespace term;
  if (i < PST_PAWN) return "material";
  if (i < MOBILITY_KNIGHT) return "piece-square";
  if (i < KING_ATTACKER) return "mobility";
  if (i < ISOLATED) return "king safety";
  if (i < PASSED) return "pawns";
  if (i < BISHOP_PAIR) return "passed pawns";
  if (i < THREAT_BY_PAWN) return "pieces";
  if (i < TEMPO) return "threats";
  return "tempo";
}

bool parseStrongWeights(std::string_view text, StrongWeights& out, std::string& error) {
  if (text.size() > STRONG_WEIGHT_FILE_MAX) {
    error = "larger than " + std::to_string(STRONG_WEIGHT_FILE_MAX) + " bytes";
    return false;
  }
  StrongWeights w = out;
  std::vector<int> seenOn(STRONG_TERM_COUNT, 0);
  std::size_t lineStart = 0;
  int lineNumber = 0;
  while (lineStart < text.size()) {
    ++lineNumber;
    const std::size_t nl = text.find('\n', lineStart);
    const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.size() > STRONG_WEIGHT_LINE_MAX) {
      error = where + "longer than " + std::to_string(STRONG_WEIGHT_LINE_MAX) + " bytes";
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (char ch : line) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == 0) {
        error = where + "a NUL byte";
        return false;
      }
      if (c >= 0x80) {
        error = where + "a byte outside ASCII";
        return false;
      }
      if ((c < ' ' && c != '\t') || c == 0x7f) {
        error = where + "a control byte";
        return false;
      }
    }
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    Words words(line);
    const std::string_view name = words.next();
    if (name.empty()) continue;
    const std::string_view mg = words.next();
    const std::string_view eg = words.next();
    if (!words.next().empty()) {
      error = where + "more than a name and two values";
      return false;
    }
    int index = -1;
    for (int i = 0; i < STRONG_TERM_COUNT && index < 0; ++i)
      if (name == strongTermName(i)) index = i;
    if (index < 0) {
      error = where + "unknown term " + std::string(name);
      return false;
    }
    int& seen = seenOn[static_cast<std::size_t>(index)];
    if (seen != 0) {
      error = where + std::string(name) + " again (first on line " + std::to_string(seen) + ")";
      return false;
    }
    if (eg.empty()) {
      error = where + "two values wanted for " + std::string(name);
      return false;
    }
    Score s;
    for (auto [word, into] : {std::pair{mg, &s.mg}, std::pair{eg, &s.eg}}) {
      if (!readInt(word, *into)) {
        error = where + "not an integer: " + std::string(word);
        return false;
      }
      if (*into > STRONG_WEIGHT_BOUND || *into < -STRONG_WEIGHT_BOUND) {
        error = where + std::string(name) + " beyond " + std::to_string(STRONG_WEIGHT_BOUND) + " in size: " +
                std::string(word);
        return false;
      }
    }
    w.w[static_cast<std::size_t>(index)] = s;
    seen = lineNumber;
  }
  for (int i = 0; i < STRONG_TERM_COUNT; ++i)
    if (seenOn[static_cast<std::size_t>(i)] == 0) {
      error = "no value for " + strongTermName(i);
      return false;
    }
  out = w;
  return true;
}

StrongWeightRead readStrongWeightFile(const std::string& path, StrongWeights& out, std::string& error) {
  if (const DataFileKind kind = lookAtDataFile(path); kind != DataFileKind::Regular) {
    error = dataFileProblem(path, kind);
    return kind == DataFileKind::Missing ? StrongWeightRead::Missing : StrongWeightRead::Unreadable;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    error = path + " cannot be read";
    return StrongWeightRead::Unreadable;
  }
  std::string text;
  text.resize(STRONG_WEIGHT_FILE_MAX + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) {
    error = "cannot read " + path;
    return StrongWeightRead::Damaged;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string why;
  if (!parseStrongWeights(text, out, why)) {
    error = path + (why.rfind("line ", 0) == 0 ? " " : ": ") + why;
    return StrongWeightRead::Damaged;
  }
  return StrongWeightRead::Ok;
}

std::string strongWeightsText(const StrongWeights& w, std::string_view remark) {
  std::string text;
  std::size_t pos = 0;
  while (pos < remark.size()) {
    std::size_t nl = remark.find('\n', pos);
    if (nl == std::string_view::npos) nl = remark.size();
    text += "# ";
    text += remark.substr(pos, nl - pos);
    text += '\n';
    pos = nl + 1;
  }
  const char* group = "";
  for (int i = 0; i < STRONG_TERM_COUNT; ++i) {
    if (std::string_view(strongTermGroup(i)) != group) {
      group = strongTermGroup(i);
      text += "\n# ";
      text += group;
      text += " (middlegame endgame)\n";
    }
    const Score s = w.w[static_cast<std::size_t>(i)];
    text += strongTermName(i) + ' ' + std::to_string(s.mg) + ' ' + std::to_string(s.eg) + '\n';
  }
  return text;
}

const StrongWeights& playingStrongWeights() { return playing(); }
void setPlayingStrongWeights(const StrongWeights& w) { playing() = w; }

}  // namespace orv
