#pragma once
// Orv's version and the names it gives itself. The version is written here
// once; the xboard name (start line, "feature myname", --version) and the
// UCI name ("id name") are built from it. A macro so that the names can be
// joined from literals at compile time.
#define ORV_VERSION "1.06"

namespace orv {

inline constexpr const char* XBOARD_NAME = "Orv v" ORV_VERSION;
inline constexpr const char* UCI_NAME = "Orv " ORV_VERSION;
inline constexpr const char* AUTHOR = "the Orv developers";

}  // namespace orv
