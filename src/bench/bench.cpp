#include "bench/bench.h"

#include <algorithm>

#include "board/chessboard.h"
#include "board/move_text.h"
#include "search/orv.h"
#include "search/settings.h"
#include "search/timer.h"

namespace orv {

const std::vector<std::string>& benchPositions() {
  static const std::vector<std::string> positions = {
      // Openings
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
      "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
      "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
      "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
      "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 2 6",
      "rnbqkbnr/ppp1pppp/8/8/2pP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3",
      "rnbqkbnr/pp2pppp/2p5/3p4/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 0 3",
      // Middlegames
      "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
      "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PN1PN2/PBQ1BPPP/R4RK1 w - - 0 11",
      "r1b1k2r/ppppqppp/2n2n2/2b5/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 1 6",
      // Tactics: mates, a hanging queen, promotions with captures
      "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
      "rnb1kbnr/pppp1ppp/8/4p1q1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 1 3",
      "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      // Checks
      "rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3",
      "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
      "8/8/8/3k4/8/8/3r4/3KQ3 w - - 0 1",
      "4k3/8/8/8/8/5n2/8/4K2R w K - 0 1",
      // En passant
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "rnbqkbnr/pppp1ppp/8/8/3Pp3/5N2/PPP1PPPP/RNBQKB1R b KQkq d3 0 3",
      // Endgames, promotions
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "8/P7/8/8/8/8/5kp1/K7 w - - 0 1",
      "8/5P1k/8/8/8/8/6K1/8 w - - 0 1",
      "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
      "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
      "8/5k2/3n4/8/2N1P3/8/5K2/8 w - - 0 1",
      "8/pp3k2/8/2P5/1P6/8/5K2/8 w - - 0 1",
      "8/8/8/8/8/1k6/p7/2K5 b - - 0 1",
      "8/8/1p3k2/p1r5/P3R3/1P3K2/8/8 w - - 0 1",
      "8/8/4kb2/8/3K4/8/2B5/8 w - - 0 1",
  };
  return positions;
}

BenchTotals runBench(Orv& engine, Chessboard& board, int depth,
                     const std::function<void(const BenchLine&)>& onLine) {
  BenchTotals totals;
  const auto& positions = benchPositions();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    BenchLine line;
    line.index = static_cast<int>(i) + 1;
    line.fen = positions[i];
    std::string error;
    if (!board.setPosition(positions[i], &error)) {
      line.setupFailed = true;
      line.move = error;
      if (onLine) onLine(line);
      continue;
    }
    Timer watch;
    engine.set(board, depth);
    engine.run();
    line.milliseconds = watch.elapsed();
    line.nodes = engine.searchedNodes();
    line.move = engine.bestSoFar ? coordinateText(*engine.bestSoFar) : "none";
    totals.nodes += line.nodes;
    totals.milliseconds += line.milliseconds;
    if (onLine) onLine(line);
  }
  return totals;
}

int64_t reportBench(Chessboard& board, int depth, const std::function<void(const std::string&)>& print) {
  Settings settings;
  settings.useBook = false;
  settings.postThinking = false;
  settings.searchKind = SearchKind::Strong;
  Orv engine(settings);
  engine.setPost(false);
  Timer watch;
  const BenchTotals totals =
      runBench(engine, board, depth > 0 ? depth : STRONG_BENCH_DEPTH, [&](const BenchLine& l) {
        if (l.setupFailed)
          print("Position " + std::to_string(l.index) + ": bad FEN (" + l.move + ")");
        else
          print("Position " + std::to_string(l.index) + ": nodes " + std::to_string(l.nodes) + " time " +
                std::to_string(l.milliseconds) + " ms best " + l.move);
      });
  const int64_t ms = std::max<int64_t>(watch.elapsed(), 1);
  const int64_t nps = totals.nodes * 1000 / ms;
  print("Total time (ms): " + std::to_string(ms));
  print("Nodes searched: " + std::to_string(totals.nodes));
  print("Nodes/second: " + std::to_string(nps));
  print(std::to_string(totals.nodes) + " nodes " + std::to_string(nps) + " nps");
  return totals.nodes;
}

}  // namespace orv
