#include "tune/tune_data.h"

#include <fstream>
#include <limits>

#include "board/chessboard.h"
#include "board/move.h"
#include "board/piece_values.h"
#include "eval/evaluation.h"
#include "util/numbers.h"
#include "util/words.h"

namespace orv {

LineKind parseDataLine(std::string_view line, DataLine& out, std::string& why) {
  if (line.size() > DATA_LINE_MAX) {
    why = "longer than " + std::to_string(DATA_LINE_MAX) + " bytes";
    return LineKind::Bad;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) {
      why = "a NUL byte";
      return LineKind::Bad;
    }
    if (c >= 0x7f || (c < ' ' && c != '\t')) {
      why = "a byte that is not printable ASCII";
      return LineKind::Bad;
    }
  }
  if (!line.empty() && line.front() == '#') return LineKind::Skip;
  if (trimBlanks(line).empty()) return LineKind::Skip;

  std::string_view parts[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t bar = line.find('|', start);
    if ((bar == std::string_view::npos) != (i == 2)) {
      why = "not three parts separated by '|'";
      return LineKind::Bad;
    }
    parts[i] = trimBlanks(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    start = bar + 1;
  }

  // The FEN: 4 to 6 blank-separated fields, put back with single spaces.
  // The blanks here are spaces and tabs: other control bytes were refused.
  std::string fen;
  int fields = 0;
  Words words(parts[0]);
  for (std::string_view field = words.next(); !field.empty(); field = words.next()) {
    if (fields++ > 0) fen += ' ';
    fen += field;
  }
  if (fields < 4 || fields > 6) {
    why = "the position has " + std::to_string(fields) + " FEN fields, not 4 to 6";
    return LineKind::Bad;
  }

  float result;
  if (parts[1] == "1-0") result = 1.0f;
  else if (parts[1] == "0-1") result = 0.0f;
  else if (parts[1] == "1/2-1/2") result = 0.5f;
  else {
    why = "the result is not 1-0, 0-1 or 1/2-1/2";
    return LineKind::Bad;
  }

  int64_t v = 0;
  if (readInteger(parts[2], v, Overflow::Refuse) != NumberRead::Ok || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    why = "the score is not a whole number of centipawns";
    return LineKind::Bad;
  }
  out.fen = std::move(fen);
  out.result = result;
  out.score = static_cast<int32_t>(v);
  return LineKind::Data;
}

// ---------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------

LeafMaker::Outcome LeafMaker::make(const DataLine& line, Leaf& out, std::string& why) {
  if (!board_.setGamePosition(line.fen, &why)) return Outcome::BadFen;
  if (board_.isCheck()) return Outcome::InCheck;
  if (line.score >= MATE_SCORE_CP || line.score <= -MATE_SCORE_CP) return Outcome::MateScore;
  resolveBoard(line.result, out);
  return Outcome::Leaf;
}

float LeafMaker::resolveBoard(float result, Leaf& out) {
  topcaller_ = board_.wturn;
  constexpr float WIDE = 1.0e6f;
  const float value = quiesce(-WIDE, WIDE, 0);
  const int n = pvLength_[0];
  for (int i = 0; i < n; ++i) board_.doMove(pv_[0][static_cast<std::size_t>(i)]);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) out.squares[static_cast<std::size_t>(8 * r + c)] = board_.board[2 + r][2 + c];
  uint8_t f = 0;
  if (board_.wturn) f |= LEAF_WHITE_TO_MOVE;
  if (board_.wcastleshort) f |= LEAF_WHITE_SHORT;
  if (board_.wcastlelong) f |= LEAF_WHITE_LONG;
  if (board_.bcastleshort) f |= LEAF_BLACK_SHORT;
  if (board_.bcastlelong) f |= LEAF_BLACK_LONG;
  if (board_.movenr > 20) f |= LEAF_LATE;
  if (topcaller_) f |= LEAF_TOPCALLER_WHITE;
  out.flags = f;
  out.result = result;
  for (int i = 0; i < n; ++i) board_.undoMove();
  return value;
}

// Fail-hard alpha-beta over the good captures; pv_[ply] holds the line
// that raised alpha at this node, pvLength_[ply] its length.
float LeafMaker::quiesce(float alpha, float beta, int ply) {
  pvLength_[static_cast<std::size_t>(ply)] = 0;
  const float standPat = evaluation(board_, weights_, ps_, 0.0f, topcaller_);
  if (standPat >= beta) return beta;
  if (standPat > alpha) alpha = standPat;
  if (ply >= MAX_Q - 1) return alpha;
  Move** list = lists_[static_cast<std::size_t>(ply)].data();
  const int n = board_.goodCaptures(list);
  // Most valuable victim first, least valuable attacker first among equals:
  // the cutoffs come early and the tree stays small. The king, worth no
  // material, is ranked above a queen here so that it captures last.
  constexpr int KING_ORDER_VALUE = 20;
  auto value = [](char letter) { return (letter | 0x20) == 'k' ? KING_ORDER_VALUE : pieceValue(letter); };
  std::array<int, 256> key{};
  for (int i = 0; i < n; ++i) {
    const Move* m = list[i];
    key[static_cast<std::size_t>(i)] = 64 * value(m->capture) + 8 * (m->promote ? 9 : 0) - value(m->piece);
  }
  for (int i = 1; i < n; ++i) {
    Move* m = list[i];
    const int k = key[static_cast<std::size_t>(i)];
    int j = i - 1;
    for (; j >= 0 && key[static_cast<std::size_t>(j)] < k; --j) {
      list[j + 1] = list[j];
      key[static_cast<std::size_t>(j + 1)] = key[static_cast<std::size_t>(j)];
    }
    list[j + 1] = m;
    key[static_cast<std::size_t>(j + 1)] = k;
  }
  for (int i = 0; i < n; ++i) {
    Move* m = list[i];
    if (!board_.doMove(m)) continue;
    const float v = -quiesce(-beta, -alpha, ply + 1);
    board_.undoMove();
    if (v >= beta) return beta;
    if (v > alpha) {
      alpha = v;
      auto& line = pv_[static_cast<std::size_t>(ply)];
      const auto& below = pv_[static_cast<std::size_t>(ply + 1)];
      const int len = pvLength_[static_cast<std::size_t>(ply + 1)];
      line[0] = m;
      for (int k = 0; k < len; ++k) line[static_cast<std::size_t>(k + 1)] = below[static_cast<std::size_t>(k)];
      pvLength_[static_cast<std::size_t>(ply)] = len + 1;
    }
  }
  return alpha;
}

bool readDataFile(const std::string& path, LeafMaker& maker, std::vector<Leaf>& leaves, DataCounts& counts,
                  std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    error = "cannot open " + path;
    return false;
  }
  int64_t lineNumber = 0, good = 0;
  std::string line;
  bool overLong = false;  // the line being read is past DATA_LINE_MAX: its rest is dropped
  DataLine data;
  Leaf leaf;
  std::string why;
  auto bad = [&](const std::string& reason) {
    ++counts.bad;
    if (counts.firstBad.size() < BAD_LINES_SHOWN)
      counts.firstBad.push_back(path + " line " + std::to_string(lineNumber) + ": " + reason);
  };
  auto finish = [&] {
    ++lineNumber;
    ++counts.lines;
    if (overLong) {
      bad("longer than " + std::to_string(DATA_LINE_MAX) + " bytes");
    } else {
      switch (parseDataLine(line, data, why)) {
        case LineKind::Skip: break;
        case LineKind::Bad: bad(why); break;
        case LineKind::Data:
          switch (maker.make(data, leaf, why)) {
            case LeafMaker::Outcome::BadFen: bad(why); break;
            case LeafMaker::Outcome::InCheck: ++good; ++counts.positions; ++counts.inCheck; break;
            case LeafMaker::Outcome::MateScore: ++good; ++counts.positions; ++counts.mate; break;
            case LeafMaker::Outcome::Leaf:
              ++good;
              ++counts.positions;
              ++counts.used;
              leaves.push_back(leaf);
              break;
          }
          break;
      }
    }
    line.clear();
    overLong = false;
  };
  // Read in blocks, so that no line, however long, is ever held whole.
  std::array<char, 1 << 16> block;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (c == '\n') {
        finish();
      } else if (!overLong) {
        if (line.size() >= DATA_LINE_MAX) overLong = true;
        else line += c;
      }
    }
  }
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  if (!line.empty() || overLong) finish();
  if (good == 0) {
    error = path + ": no good data line";
    return false;
  }
  return true;
}

std::string leafFen(const Leaf& leaf) {
  std::string fen;
  fen.reserve(96);
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int c = 0; c < 8; ++c) {
      const char p = leaf.squares[static_cast<std::size_t>(8 * r + c)];
      if (p == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) fen += static_cast<char>('0' + empty);
      empty = 0;
      // The board writes White in lower case, FEN in upper case.
      fen += p >= 'a' ? static_cast<char>(p - 'a' + 'A') : static_cast<char>(p - 'A' + 'a');
    }
    if (empty > 0) fen += static_cast<char>('0' + empty);
    if (r > 0) fen += '/';
  }
  fen += (leaf.flags & LEAF_WHITE_TO_MOVE) ? " w " : " b ";
  const std::size_t before = fen.size();
  if (leaf.flags & LEAF_WHITE_SHORT) fen += 'K';
  if (leaf.flags & LEAF_WHITE_LONG) fen += 'Q';
  if (leaf.flags & LEAF_BLACK_SHORT) fen += 'k';
  if (leaf.flags & LEAF_BLACK_LONG) fen += 'q';
  if (fen.size() == before) fen += '-';
  // The evaluation asks only whether more than 20 positions were played:
  // move 11 gives at least 20 plies before the position, move 1 at most one.
  fen += (leaf.flags & LEAF_LATE) ? " - 0 11" : " - 0 1";
  return fen;
}

bool setLeaf(Chessboard& board, const Leaf& leaf) { return board.setGamePosition(leafFen(leaf)); }

float leafEval(Chessboard& board, PawnStructure& ps, const Leaf& leaf, const EvalWeights& w) {
  if (!setLeaf(board, leaf)) return 0.0f;
  return setLeafEval(board, ps, leaf, w);
}

float setLeafEval(const Chessboard& board, PawnStructure& ps, const Leaf& leaf, const EvalWeights& w) {
  const bool topcaller = (leaf.flags & LEAF_TOPCALLER_WHITE) != 0;
  const float e = evaluation(board, w, ps, 0.0f, topcaller);
  return board.wturn ? e : -e;
}

}  // namespace orv
