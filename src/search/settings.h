#pragma once
// Engine settings with their built-in defaults. The front end reads
// "./settings.ini" into one of these at start; the engine keeps a copy.
#include <cstdint>
#include <string>

namespace orv {

struct Settings {
  int32_t bestMovesDepth = 4;   // fixed: minimum depth of a table store to keep its move
  int32_t hashsize = 300000;    // requested size of the transposition table
  int32_t threads = 1;          // search threads (the key threads=, 1 to Orv::MAX_THREADS)
  float contempt = 0.75f;
  std::string book = "./book64d104.bin";
  bool postThinking = true;
  bool useBook = true;
  bool useNullMove = true;
  bool useFutility = true;
  bool useLMR = true;
};

}  // namespace orv
