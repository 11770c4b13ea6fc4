// orv-tables DIR: writes the ten move-table files into DIR.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "movetables/move_table_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orv-tables DIR" << std::endl;
    return 2;
  }
  const std::string dir = argv[1];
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
