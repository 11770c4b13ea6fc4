#include "util/output.h"

#include <iostream>
#include <mutex>

namespace orv {

namespace {
std::mutex outputMutex;
std::ostream* outStream = nullptr;
std::ostream* errStream = nullptr;

std::ostream& out() { return outStream ? *outStream : std::cout; }
std::ostream& err() { return errStream ? *errStream : std::cerr; }
}  // namespace

void printLine(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  out() << text << '\n';
  out().flush();
}

void printPartial(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  out() << text;
  out().flush();
}

void printError(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  err() << text << '\n';
  err().flush();
}

void printProgress(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Back to the line start, the new text, then clear what a longer text left.
  err() << '\r' << text << "\x1b[K";
  err().flush();
}

void setOutputStreams(std::ostream* out, std::ostream* err) {
  std::lock_guard<std::mutex> lock(outputMutex);
  outStream = out;
  errStream = err;
}

}  // namespace orv
