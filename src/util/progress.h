#pragma once
// Progress of long work (walking a book, a bench, a perft divide, a test
// suite), redrawn on one line of standard error. Shown only when standard
// error is a terminal: a GUI, a pipe or a log never sees it.
#include <string_view>

namespace orv {

class Progress {
 public:
  Progress();                         // shown when standard error is a terminal
  explicit Progress(bool shown) : shown_(shown) {}
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(std::string_view text);   // replaces the line
  void clear();                       // removes the line, if one is shown
  [[nodiscard]] bool shown() const { return shown_; }

 private:
  bool shown_;
  bool onScreen_ = false;
};

}  // namespace orv
