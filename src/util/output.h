#pragma once
// The one place that writes to standard output and standard error.
// Every line is written whole under a lock and flushed at once: a GUI reads
// a pipe, and thinking lines from the search thread must never interleave
// with lines from the front end.
#include <ostream>
#include <string_view>

namespace orv {

// Writes text followed by a line end to standard output, flushed.
void printLine(std::string_view text);
// Writes text without a line end, flushed (the book-loading progress text).
void printPartial(std::string_view text);
// Writes one failure description to standard error, flushed. Never use texts
// such as "No such file" or "not found": xboard reads stderr as engine output.
void printError(std::string_view text);

// Redraws a one-line progress report on standard error in place (no line
// end). Callers show it only when standard error is a terminal.
void printProgress(std::string_view text);

// Tests may redirect both streams; nullptr restores the process streams.
void setOutputStreams(std::ostream* out, std::ostream* err);

}  // namespace orv
