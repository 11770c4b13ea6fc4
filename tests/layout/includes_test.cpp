// The folders of src/ form layers, and an include may only point down:
//   frontend, xboard, uci, bench, selfplay -> search -> book, eval -> board
//     -> movetables -> hashing -> util
// and soak (the soak's verdict over recorded matches), which stands beside
// the engine and needs only util.
// Two edges are allowed across the layers, each for one reason:
// - board/move.h, the move record, is the vocabulary every layer speaks
//   (the move tables own the moves, the keys hash them);
// - frontend/main.cpp is the program: it builds both protocol front ends.
// Every #include "folder/file" line of src/ is checked; a failure names the
// file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

namespace {

const std::set<std::string> BELOW_BOARD = {"movetables", "hashing", "util"};

std::set<std::string> with(std::set<std::string> base, std::initializer_list<std::string> more) {
  base.insert(more);
  return base;
}

// Each folder and the folders it may include from.
const std::map<std::string, std::set<std::string>>& allowedEdges() {
  static const std::set<std::string> board = with(BELOW_BOARD, {"board"});
  static const std::set<std::string> search = with(board, {"book", "eval", "search"});
  static const std::map<std::string, std::set<std::string>> edges = {
      {"util", {"util"}},
      {"hashing", {"hashing", "util"}},
      {"movetables", {"movetables", "hashing", "util"}},
      {"board", board},
      {"eval", with(board, {"eval"})},
      {"book", with(board, {"book"})},
      {"search", search},
      {"bench", with(search, {"bench"})},
      {"selfplay", with(search, {"selfplay"})},
      {"xboard", with(search, {"xboard"})},
      {"uci", with(search, {"uci"})},
      {"frontend", with(search, {"frontend"})},
      {"soak", {"soak", "util"}},
      {"tune", with(board, {"eval", "tune"})},
  };
  return edges;
}

// Why `file` (a path under src/) may not have `line`, or nothing when it may.
std::optional<std::string> violation(const std::string& file, const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/([^"]+)\")");
  std::smatch m;
  if (!std::regex_search(line, m, include)) return std::nullopt;
  const std::string folder = file.substr(0, file.find('/'));
  const std::string target = m[1].str();
  if (target == "board" && m[2].str() == "move.h") return std::nullopt;
  if (file == "frontend/main.cpp") return std::nullopt;
  const auto edges = allowedEdges().find(folder);
  if (edges == allowedEdges().end()) return "the folder " + folder + " has no place in the layers";
  if (edges->second.count(target) == 0) return folder + " may not include from " + target + "/";
  return std::nullopt;
}

TEST(Layers, TheRuleTellsUpFromDown) {
  struct Case {
    const char* file;
    const char* line;
    bool allowed;
  };
  const Case cases[] = {
      {"search/orv.h", "#include \"board/chessboard.h\"", true},
      {"uci/uci_orv.cpp", "#include \"util/words.h\"", true},
      {"hashing/zobrist.h", "#include \"board/move.h\"", true},
      {"movetables/move_table.h", "  #  include \"board/move.h\"  // the record", true},
      {"frontend/main.cpp", "#include \"xboard/wborv.h\"", true},
      {"board/chessboard.cpp", "#include <string>", true},
      {"hashing/zobrist.h", "#include \"board/chessboard.h\"", false},
      {"board/move_text.h", "#include \"search/settings.h\"", false},
      {"uci/uci_orv.cpp", "#include \"frontend/settings_reader.h\"", false},
      {"frontend/command_line.cpp", "#include \"xboard/wborv.h\"", false},
      {"xboard/wborv.cpp", "#include \"uci/uci_orv.h\"", false},
      {"util/output.cpp", "#include \"search/timer.h\"", false},
      {"newfolder/x.cpp", "#include \"util/output.h\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!violation(c.file, c.line).has_value(), c.allowed) << c.file << ": " << c.line;
}

TEST(Layers, EveryIncludeOfSrcPointsDown) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(ORV_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++files;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    std::ifstream in(entry.path());
    ASSERT_TRUE(in) << "cannot read " << entry.path();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      if (const auto why = violation(file, line)) ADD_FAILURE() << "src/" << file << ":" << number << ": " << *why << ": " << line;
  }
  EXPECT_GT(files, 50) << "src/ was not found at " << src;
}

}  // namespace
