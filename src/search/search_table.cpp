#include "search/search_table.h"

namespace orv {

HashValue* SearchTable::probeShared(int64_t key, MoveTable& moves, int slot) {
  HashValue& copy = copies[static_cast<std::size_t>(slot)];
  return shared->probe(key, moves, copy) ? &copy : nullptr;
}

}  // namespace orv
