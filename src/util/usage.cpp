/*
 * Pairs each usage text with its exit status: 0 through standard output, USAGE_ERROR through
 * standard error.
 */
#include "util/usage.h"

#include <string>

#include "util/output.h"

namespace orv {

int printUsage(std::string_view usage) {
  printLine(usage);
  return 0;
}

int usageError(std::string_view program, std::string_view what, std::string_view usage) {
  printError(std::string(program) + ": " + std::string(what));
  printError(usage);
  return USAGE_ERROR;
}

}  // namespace orv
