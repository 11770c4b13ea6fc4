/*
 * Remembers whether a progress line is on screen, so that clearing writes nothing unless show()
 * drew one before.
 */
#include "util/progress.h"

#include <unistd.h>

#include "util/output.h"

namespace orv {

Progress::Progress() : shown_(isatty(STDERR_FILENO) == 1) {}

void Progress::show(std::string_view text) {
  if (!shown_) return;
  printProgress(text);
  onScreen_ = true;
}

void Progress::clear() {
  if (!onScreen_) return;
  printProgress("");
  onScreen_ = false;
}

}  // namespace orv
