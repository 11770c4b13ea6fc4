/*
 * Makes a directory name absolute and tidy by text alone: the directory need not exist, symbolic
 * links stay unresolved, and a lone "/" keeps its slash.
 */
#include "util/paths.h"

#include <filesystem>
#include <system_error>

namespace orv {

std::string absoluteDirectory(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(dir.empty() ? "." : dir), ec);
  if (ec) return dir;
  full = full.lexically_normal();
  std::string text = full.string();
  // lexically_normal keeps a trailing separator ("/tmp/x/." -> "/tmp/x/").
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace orv
