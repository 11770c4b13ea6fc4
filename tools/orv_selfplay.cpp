// orv-selfplay: games of the strong search against itself, written as
// positions with their game's result, the data the weight fitting reads.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "eval/weight_file.h"
#include "frontend/data_dir.h"
#include "search/orv.h"
#include "search/settings.h"
#include "selfplay/self_play.h"
#include "util/numbers.h"
#include "util/output.h"
#include "util/progress.h"
#include "util/usage.h"

namespace {

constexpr const char* USAGE =
    "usage: orv-selfplay --openings FILE --out FILE [--games N] [--nodes N | --depth D]\n"
    "                    [--threads N] [--random-plies N] [--seed N] [--weights FILE]\n"
    "                    [--data DIR]\n"
    "Plays games of Orv's strong search against itself, each from the next\n"
    "position of the openings file (one FEN a line) and a few random moves,\n"
    "and appends their quiet positions to the data file as\n"
    "\"FEN | result | score\" (centipawns, White's view), a remark line\n"
    "closing each game. Run it again with the same settings to go on after a\n"
    "stop (Ctrl-C ends the games in play and stops; a second Ctrl-C at once).\n"
    "  --games N         games the file is to hold (default 1000)\n"
    "  --nodes N         nodes a move (default 10000)\n"
    "  --depth D         depth a move instead (no node limit)\n"
    "  --threads N       games played at once (default: the machine's cores)\n"
    "  --random-plies N  random moves after each opening (default 4)\n"
    "  --seed N          seed of the random moves (default 1)\n"
    "  --weights FILE    both sides evaluate with this weight file (default:\n"
    "                    the original weights)\n"
    "  --data DIR        read the move tables from DIR\n"
    "  -h, --help        print this text";

int usageError(const std::string& what) { return orv::usageError("orv-selfplay", what, USAGE); }

bool parseCount(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  int64_t v = 0;
  if (orv::readInteger(text, v, orv::Overflow::Refuse) != orv::NumberRead::Ok || v < lo || v > hi) return false;
  out = v;
  return true;
}

std::atomic<bool> stopRequested{false};
extern "C" void onInterrupt(int) {
  stopRequested.store(true);
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends at once
}

// The openings: one FEN a line; '#' remarks and blank lines are skipped.
bool readOpenings(const std::string& file, orv::Chessboard& board, std::vector<std::string>& out) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    orv::printError("orv-selfplay: " + file + " is a directory, not an openings file");
    return false;
  }
  std::ifstream in(file);
  if (!in) {
    orv::printError("orv-selfplay: cannot open the openings file " + file);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string error;
    if (line.size() > 200 || !board.setGamePosition(line, &error)) {
      orv::printError("orv-selfplay: " + file + " line " + std::to_string(number) + ": not a position (" +
                      (error.empty() ? "too long" : error) + ")");
      return false;
    }
    out.push_back(line);
  }
  if (in.bad() || out.empty()) {
    orv::printError("orv-selfplay: the openings file " + file + " holds no position");
    return false;
  }
  return true;
}

// FNV-1a over the bits of every weight, in the weight file's order, as 16 hex digits.
std::string weightsHash(const orv::EvalWeights& w) {
  uint64_t h = 14695981039346656037ull;
  for (const orv::WeightField& f : orv::WEIGHT_FIELDS) {
    const uint32_t bits = std::bit_cast<uint32_t>(w.*f.member);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string openingsFile, outFile, dataDir, weightsFile;
  int64_t games = 1000, nodes = 10000, depth = 0, threads = 0, randomPlies = 4, seed = 1;
  bool nodesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return orv::printUsage(USAGE);
    if (i + 1 >= argc) {
      if (arg.rfind("--", 0) == 0) return usageError(arg + " needs a value");
      return usageError("unknown argument '" + arg + "'");
    }
    const std::string value = argv[++i];
    auto count = [&](int64_t lo, int64_t hi, int64_t& out, const char* what) {
      if (parseCount(value, lo, hi, out)) return true;
      usageError(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", not '" + value + "'");
      return false;
    };
    if (arg == "--openings") openingsFile = value;
    else if (arg == "--out") outFile = value;
    else if (arg == "--data") dataDir = value;
    else if (arg == "--weights") weightsFile = value;
    else if (arg == "--games") { if (!count(1, 100000000, games, "the game count")) return orv::USAGE_ERROR; }
    else if (arg == "--nodes") { if (!count(1, 1000000000, nodes, "the node count")) return orv::USAGE_ERROR; nodesGiven = true; }
    else if (arg == "--depth") { if (!count(1, orv::Orv::MAX_DEPTH, depth, "the depth")) return orv::USAGE_ERROR; }
    else if (arg == "--threads") { if (!count(1, 256, threads, "the thread count")) return orv::USAGE_ERROR; }
    else if (arg == "--random-plies") { if (!count(0, 40, randomPlies, "the random plies")) return orv::USAGE_ERROR; }
    else if (arg == "--seed") { if (!count(0, INT64_MAX, seed, "the seed")) return orv::USAGE_ERROR; }
    else return usageError("unknown argument '" + arg + "'");
  }
  if (openingsFile.empty()) return usageError("--openings FILE is needed");
  if (outFile.empty()) return usageError("--out FILE is needed");
  if (depth > 0 && !nodesGiven) nodes = 0;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  orv::SelfPlayConfig config;
  config.nodes = nodes;
  config.depth = static_cast<int>(depth);
  config.randomPlies = static_cast<int>(randomPlies);
  config.seed = static_cast<uint64_t>(seed);

  const orv::DataFiles data = orv::locateData(orv::dataPlaces(dataDir));
  orv::Chessboard tables(data.tableDir);
  if (!tables.movetable.allTablesRead()) {
    orv::printError("orv-selfplay: cannot read the move tables in " + data.tablePlacesText() +
                    "; write them with orv-tables and name their directory with --data DIR or ORV_DATA");
    return 1;
  }
  std::vector<std::string> openings;
  if (!readOpenings(openingsFile, tables, openings)) return 1;
  std::optional<orv::EvalWeights> weights;
  if (!weightsFile.empty()) {
    orv::EvalWeights w;
    std::string error;
    if (orv::readWeightFile(weightsFile, w, error) != orv::WeightFileRead::Ok) {
      orv::printError("orv-selfplay: weights refused: " + error);
      return 1;
    }
    weights = w;
  }

  // The settings fix the games: a file goes on only with the settings it was begun with.
  std::ostringstream header;
  header << "# orv-selfplay data: FEN | result | score (centipawns, White's view); nodes " << nodes << " depth "
         << depth << " random-plies " << randomPlies << " seed " << seed << " openings " << openings.size();
  // Other weights play other games: the header names the vector by a hash of its values.
  if (weights) header << " weights " << weightsHash(*weights);
  header << '\n';
  std::string existing;
  {
    std::error_code ec;
    if (std::filesystem::is_directory(outFile, ec)) {
      orv::printError("orv-selfplay: " + outFile + " is a directory, not a data file");
      return 1;
    }
    std::ifstream in(outFile, std::ios::binary);
    if (in) existing.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const orv::SelfPlayFileState state = orv::readSelfPlayState(existing);
  if (state.completeBytes > 0 && existing.compare(0, header.str().size(), header.str()) != 0) {
    orv::printError("orv-selfplay: " + outFile + " was begun with other settings or is no self-play data; its first line is: " +
                    existing.substr(0, std::min(existing.find('\n'), size_t{200})));
    return 1;
  }
  std::error_code ec;
  if (!existing.empty() && static_cast<int64_t>(existing.size()) != state.completeBytes) {
    // A game cut off by a stop: it is played again whole.
    std::filesystem::resize_file(outFile, static_cast<uintmax_t>(state.completeBytes), ec);
    if (ec) {
      orv::printError("orv-selfplay: cannot cut the unfinished game off " + outFile + ": " + ec.message());
      return 1;
    }
  }
  std::FILE* out = std::fopen(outFile.c_str(), "ab");
  if (out == nullptr) {
    orv::printError("orv-selfplay: cannot write the data file " + outFile);
    return 1;
  }
  if (state.completeBytes == 0 && (std::fputs(header.str().c_str(), out) < 0 || std::fflush(out) != 0)) {
    orv::printError("orv-selfplay: cannot write the data file " + outFile);
    return 1;
  }

  const std::set<int64_t> done(state.games.begin(), state.games.end());
  std::vector<int64_t> todo;
  for (int64_t g = 0; g < games; ++g)
    if (done.count(g) == 0) todo.push_back(g);
  const int64_t alreadyDone = games - static_cast<int64_t>(todo.size());
  orv::printLine("orv-selfplay: " + std::to_string(alreadyDone) + " of " + std::to_string(games) +
                 " games in " + outFile + ", " + std::to_string(todo.size()) + " to play on " +
                 std::to_string(threads) + " threads");

  std::signal(SIGINT, onInterrupt);
  std::atomic<size_t> next{0};
  std::atomic<int64_t> played{0}, positions{state.positions};
  std::atomic<bool> writeFailed{false};
  std::atomic<int64_t> active{threads};
  std::mutex writing;
  std::map<std::string, int64_t> endings;
  int64_t wins = 0, draws = 0, losses = 0;

  auto worker = [&] {
    orv::Chessboard board(tables.movetable);
    orv::Settings settings;
    settings.useBook = false;
    settings.searchKind = orv::SearchKind::Strong;
    settings.contempt = 0.0f;  // a draw is worth a draw to both sides
    settings.hashsize = 1 << 16;
    if (weights) settings.weightsChoice = orv::WeightsChoice::Tuned;
    orv::Orv engine(settings);
    engine.tunedWeights = weights;
    while (!stopRequested.load() && !writeFailed.load()) {
      const size_t k = next.fetch_add(1);
      if (k >= todo.size()) break;
      const orv::SelfPlayGame game = orv::playSelfPlayGame(engine, board, openings, todo[k], config);
      const std::string text = game.text();
      std::lock_guard<std::mutex> lock(writing);
      if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        writeFailed.store(true);
        break;
      }
      ++endings[game.ending];
      (game.result == orv::GameResult::WhiteWins ? wins : game.result == orv::GameResult::Draw ? draws : losses)++;
      positions += static_cast<int64_t>(game.positions.size());
      ++played;
    }
    --active;
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int64_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  {
    orv::Progress progress;
    while (active.load() > 0) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const int64_t p = played.load();
      std::string line = "games " + std::to_string(alreadyDone + p) + "/" + std::to_string(games) +
                         ", positions " + std::to_string(positions.load());
      if (p > 0) {
        const double perGame = seconds / static_cast<double>(p);
        line += ", " + std::to_string(static_cast<int>(60.0 / perGame)) + " games/min, about " +
                std::to_string(static_cast<int64_t>(perGame * static_cast<double>(static_cast<int64_t>(todo.size()) - p) / 60.0)) +
                " min to go";
      }
      if (stopRequested.load()) line += " (stopping after the games in play)";
      progress.show(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (std::thread& t : pool) t.join();
  }
  std::fclose(out);
  if (writeFailed.load()) {
    orv::printError("orv-selfplay: cannot write the data file " + outFile);
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string summary = "played " + std::to_string(played.load()) + " games in " +
                        std::to_string(static_cast<int64_t>(seconds)) + " s: White +" + std::to_string(wins) +
                        " =" + std::to_string(draws) + " -" + std::to_string(losses) + "; endings";
  for (const auto& [how, n] : endings) summary += " " + how + " " + std::to_string(n);
  orv::printLine("orv-selfplay: " + summary);
  orv::printLine("orv-selfplay: " + std::to_string(alreadyDone + played.load()) + " of " + std::to_string(games) +
                 " games and " + std::to_string(positions.load()) + " positions in " + outFile +
                 (stopRequested.load() ? "; stopped: run the same command to go on" : ""));
  return 0;
}
