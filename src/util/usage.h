#pragma once
// How the engine and the tools answer their command line: --help prints the
// usage on standard output; a wrong argument gets one line saying what was
// wrong and the usage, on standard error, and exit status 2.
#include <string_view>

namespace orv {

inline constexpr int USAGE_ERROR = 2;

// Prints the usage on standard output; returns 0.
int printUsage(std::string_view usage);
// Prints "<program>: <what>" and the usage on standard error; returns 2.
int usageError(std::string_view program, std::string_view what, std::string_view usage);

}  // namespace orv
