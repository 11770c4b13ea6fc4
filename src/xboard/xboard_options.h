#pragma once
// The engine's settings as the xboard protocol offers them: the feature
// lines that announce them to the GUI (its Engine Settings dialog) and the
// commands that change them ("option NAME=VALUE", "memory N", "cores N").
// Each takes effect between searches.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/chessboard.h"
#include "search/orv.h"

namespace orv {

// Largest "memory" the table takes, in MB (as the UCI Hash option).
inline constexpr int64_t MAX_MEMORY_MB = 4096;

// The feature lines sent before the handshake's closing line: the commands
// Orv answers (ping, setboard, memory, cores), then one option line per
// setting with the value in force (a combo marks its value with '*').
[[nodiscard]] std::vector<std::string> optionFeatures(const Orv& orv);

// "option NAME=VALUE": sets the named option. Returns the line to print
// when the command is refused or needs a word to the user, else "".
std::string setXboardOption(Orv& orv, std::string_view assignment);

// "memory N": the transposition table sized to N MB (1 to MAX_MEMORY_MB).
// Returns the line to print when the table cannot be had, else "".
std::string setMemory(Orv& orv, std::string_view megabytes);

// "cores N": N search threads (1 to the machine's hardware threads, at
// most Orv::MAX_THREADS). Returns the line to print on failure, else "".
std::string setCores(Orv& orv, const Chessboard& board, std::string_view cores);

}  // namespace orv
