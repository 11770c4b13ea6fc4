#pragma once
// Reads the key=value settings file over the built-in defaults.
#include <string>

#include "search/settings.h"

namespace orv {

// Starts from the defaults and applies the file's lines in order. Never
// fails: on the first bad line (or a missing file) it prints the settings
// message, writes the reason to standard error and stops reading; earlier
// lines keep their effect, every other member keeps its default.
Settings readSettings(const std::string& path = "./settings.ini");

}  // namespace orv
