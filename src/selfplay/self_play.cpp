#include "selfplay/self_play.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "board/chessboard.h"
#include "board/fen_text.h"
#include "search/orv.h"
#include "search/search_report.h"
#include "util/numbers.h"

namespace orv {

const char* resultText(GameResult r) {
  switch (r) {
    case GameResult::WhiteWins: return "1-0";
    case GameResult::BlackWins: return "0-1";
    case GameResult::Draw: break;
  }
  return "1/2-1/2";
}

std::string SelfPlayGame::text() const {
  std::string out;
  for (const std::string& p : positions) out += p + '\n';
  out += "# game " + std::to_string(number) + ' ' + resultText(result) + ' ' + ending + ' ' +
         std::to_string(plies) + '\n';
  return out;
}

namespace {

// The last completed iteration's score of the single-line search.
class ScoreListener : public SearchListener {
 public:
  void iteration(const IterationReport& r) override {
    if (r.line > 1) return;
    known = true;
    mate = r.mateMoves != 0 || std::abs(r.whiteScore) >= Orv::INFINITE;
    centipawns = mate ? 0 : static_cast<int>(std::lround(r.whiteScore * 100.0f));
    whiteMates = r.whiteScore > 0.0f;
  }
  void rootLead(const RootLeadReport&) override {}
  void bookMove(const Move&, float) override {}
  void reset() { known = mate = whiteMates = false, centipawns = 0; }

  bool known = false;
  bool mate = false;
  bool whiteMates = false;
  int centipawns = 0;
};

// One independent stream of draws per game, from the run's seed.
uint64_t mixSeed(uint64_t seed, int64_t number) {
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(number) + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

SelfPlayGame playSelfPlayGame(Orv& engine, Chessboard& board, const std::vector<std::string>& openings,
                              int64_t number, const SelfPlayConfig& config) {
  SelfPlayGame game;
  game.number = number;
  if (openings.empty() || !board.setGamePosition(openings[static_cast<size_t>(number) % openings.size()])) {
    game.ending = "bad-opening";
    return game;
  }
  engine.clearTable();
  ScoreListener scores;
  SearchListener* const previousListener = engine.listener;
  engine.listener = &scores;
  engine.setPost(true);
  engine.nodeLimit = config.nodes;

  std::mt19937_64 draws(mixSeed(config.seed, number));
  Move* list[Chessboard::MOVE_LIST_SIZE];
  struct Kept {
    std::string fen;
    int score;
  };
  std::vector<Kept> kept;
  int winningSide = 0, winningPlies = 0, quietPlies = 0;

  auto finish = [&](GameResult r, const char* how) {
    game.result = r;
    game.ending = how;
  };
  for (int ply = 0;; ++ply) {
    game.plies = ply;
    const int state = board.checkMate();
    if (state == 1) {
      finish(board.wturn ? GameResult::BlackWins : GameResult::WhiteWins, "mate");
      break;
    }
    if (state == 2) { finish(GameResult::Draw, "stalemate"); break; }
    if (board.isDrawByRepetition()) { finish(GameResult::Draw, "repetition"); break; }
    if (board.isDrawByFiftyMoves()) { finish(GameResult::Draw, "fifty-moves"); break; }
    if (board.noMatePossible()) { finish(GameResult::Draw, "material"); break; }
    if (ply >= config.maxPlies) { finish(GameResult::Draw, "length"); break; }

    Move* move = nullptr;
    if (ply < config.randomPlies) {
      const int n = board.legalMoves(list);
      move = list[draws() % static_cast<uint64_t>(n)];
    } else {
      scores.reset();
      engine.set(board, config.depth > 0 ? config.depth : Orv::MAX_DEPTH);
      if (config.depth > 0) engine.depthAsked = config.depth;
      engine.run();
      move = engine.bestSoFar;
      if (move == nullptr) { finish(GameResult::Draw, "no-move"); break; }
      if (scores.known) {
        if (!scores.mate && !board.isCheck() && move->capture == '.' && !move->promote)
          kept.push_back({fenText(board), scores.centipawns});
        const int side = scores.mate ? (scores.whiteMates ? 1 : -1)
                         : std::abs(scores.centipawns) >= config.resignScore ? (scores.centipawns > 0 ? 1 : -1)
                                                                             : 0;
        winningPlies = side != 0 && side == winningSide ? winningPlies + 1 : side != 0 ? 1 : 0;
        winningSide = side;
        quietPlies = !scores.mate && ply >= config.drawAfterPly && std::abs(scores.centipawns) <= config.drawScore
                         ? quietPlies + 1
                         : 0;
        if (winningPlies >= config.resignPlies) {
          finish(winningSide > 0 ? GameResult::WhiteWins : GameResult::BlackWins, "adjudicated");
          break;
        }
        if (quietPlies >= config.drawPlies) { finish(GameResult::Draw, "adjudicated"); break; }
      }
    }
    if (!board.doMove(move)) { finish(GameResult::Draw, "length"); break; }
  }
  engine.listener = previousListener;

  const std::string tail = std::string(" | ") + resultText(game.result) + " | ";
  game.positions.reserve(kept.size());
  for (const Kept& k : kept) game.positions.push_back(k.fen + tail + std::to_string(k.score));
  return game;
}

SelfPlayFileState readSelfPlayState(std::string_view text) {
  SelfPlayFileState state;
  int64_t pending = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;  // a line cut off by a stop
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] != '#') {
      ++pending;
      continue;
    }
    constexpr std::string_view closing = "# game ";
    if (line.substr(0, closing.size()) != closing) continue;
    const std::string_view rest = line.substr(closing.size());
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    int64_t game = 0;
    if (digits == 0 || digits > 15 || digits >= rest.size() || rest[digits] != ' ' ||
        readInteger(rest.substr(0, digits), game, Overflow::Refuse) != NumberRead::Ok)
      continue;
    state.games.push_back(game);
    state.positions += pending;
    pending = 0;
    state.completeBytes = static_cast<int64_t>(start);
  }
  return state;
}

}  // namespace orv
