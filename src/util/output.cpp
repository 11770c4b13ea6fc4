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

void setOutputStreams(std::ostream* out, std::ostream* err) {
  std::lock_guard<std::mutex> lock(outputMutex);
  outStream = out;
  errStream = err;
}

}  // namespace orv
