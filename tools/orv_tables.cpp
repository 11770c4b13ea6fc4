// orv-tables DIR: writes the ten move-table files into DIR.
#include <fstream>
#include <iostream>
#include <string>

#include "movetables/move_table_file.h"
#include "util/usage.h"

namespace {
constexpr const char* USAGE =
    "usage: orv-tables [--data] DIR\n"
    "Writes the ten move-table files (wqmoves.bin ... bkmoves.bin) into DIR,\n"
    "which must exist. The engine and the tools read them from there.\n"
    "  -h, --help   print this text";
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return orv::printUsage(USAGE);
    if (arg == "--data") {
      if (i + 1 >= argc) return orv::usageError("orv-tables", "--data needs a directory", USAGE);
      continue;  // the next word is the directory
    }
    if (arg.size() > 1 && arg[0] == '-') return orv::usageError("orv-tables", "unknown option '" + arg + "'", USAGE);
    if (!dir.empty()) return orv::usageError("orv-tables", "more than one directory given", USAGE);
    dir = arg;
  }
  if (dir.empty()) return orv::usageError("orv-tables", "no directory given", USAGE);
  for (const auto& spec : orv::movefile::FILES) {
    const std::vector<uint8_t> bytes = orv::movefile::encode(spec);
    const std::string path = dir + "/" + spec.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "orv-tables: cannot write " << path << std::endl;
      return 1;
    }
  }
  return 0;
}
