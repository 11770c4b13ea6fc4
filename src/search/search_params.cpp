#include "search/search_params.h"

#include <cmath>

namespace orv {

namespace {

// A table value in hundredths as the float it stands for: 75 / 100 is the
// float nearest 0.75, the same float as the literal 0.75f.
float hundredths(int value) { return static_cast<float>(value) / 100.0f; }

ReductionTable reductionsFromParams() {
  return reductionTableFor(hundredths(param::LMR_BASE_X100), hundredths(param::LMR_DIVISOR_X100));
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

ReductionTable reductionTableFor(float base, float divisor) {
  ReductionTable table{};
  // Depth or move number 0 never reads the table: row and column 0 stay 0.
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m)
      table[d][m] = static_cast<int>(base + std::log(static_cast<float>(d)) * std::log(static_cast<float>(m)) / divisor);
  return table;
}

#ifdef ORV_TUNING
std::array<int, SEARCH_PARAM_COUNT> searchParamValues = [] {
  std::array<int, SEARCH_PARAM_COUNT> values{};
  for (int i = 0; i < SEARCH_PARAM_COUNT; ++i) values[i] = SEARCH_PARAMS[i].value;
  return values;
}();
ReductionTable lateMoveReductions = reductionsFromParams();
#else
const ReductionTable lateMoveReductions = reductionsFromParams();
#endif

int searchParamIndex(std::string_view name) {
  for (int i = 0; i < SEARCH_PARAM_COUNT; ++i) {
    const std::string_view entry = SEARCH_PARAMS[i].name;
    if (entry.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < entry.size() && same; ++k) same = upper(name[k]) == entry[k];
    if (same) return i;
  }
  return -1;
}

#ifdef ORV_TUNING
int searchParamValue(int index) { return searchParamValues[index]; }

bool setSearchParam(int index, int value) {
  const SearchParam& p = SEARCH_PARAMS[index];
  if (value < p.min || value > p.max) return false;
  searchParamValues[index] = value;
  lateMoveReductions = reductionsFromParams();
  return true;
}
#else
int searchParamValue(int index) { return SEARCH_PARAMS[index].value; }

bool setSearchParam(int, int) { return false; }
#endif

}  // namespace orv
