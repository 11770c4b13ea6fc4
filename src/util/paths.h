#pragma once
// Directory names as a user should see them in a message.
#include <string>

namespace orv {

// `dir` made absolute and tidied ("." becomes the working directory, no
// trailing "/."), so a message tells the user exactly where Orv looked.
// Falls back to `dir` unchanged when the working directory is unknown.
[[nodiscard]] std::string absoluteDirectory(const std::string& dir);

}  // namespace orv
