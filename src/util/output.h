#pragma once
// The one place that writes to standard output and standard error.
// Every line is written whole under a lock and flushed at once: a GUI reads
// a pipe, and thinking lines from the search thread must never interleave
// with lines from the front end.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Writes text followed by a line end to standard output, flushed.
void printLine(std::string_view text);
// Writes text without a line end, flushed (the book-loading progress text).
void printPartial(std::string_view text);
// Writes one failure description to standard error, flushed. Never use texts
// such as "No such file" or "not found": xboard reads stderr as engine output.
void printError(std::string_view text);

// Hold mode: from holdOutput() on, every text (lines, partial texts, error
// lines) waits in order instead of being written. The process start holds
// its messages until it knows which protocol the GUI speaks; each front end
// then writes them in its own form.
struct HeldText {
  bool error = false;  // written to standard error
  std::string text;    // exactly as it would have been written, line ends included
};
void holdOutput();
// Ends hold mode and hands back what was held, unwritten.
std::vector<HeldText> releaseOutput();
// Writes held texts as they would have been written without holding.
void writeHeld(const std::vector<HeldText>& held);
// Redraws a one-line progress report on standard error in place (no line
// end). Callers show it only when standard error is a terminal.
void printProgress(std::string_view text);

// A UCI GUI may read nothing but UCI lines on standard output. From
// setUciOutput(true) on, every line that does not begin with a UCI answer
// (id, option, uciok, readyok, bestmove, info, copyprotection,
// registration) goes out as an "info string": a diagnostic from anywhere in
// the engine then reaches the GUI's log instead of breaking the protocol.
void setUciOutput(bool on);

// Tests may redirect both streams; nullptr restores the process streams.
void setOutputStreams(std::ostream* out, std::ostream* err);

}  // namespace orv
