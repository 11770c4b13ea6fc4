#include "util/output.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace orv {

namespace {
std::mutex outputMutex;
std::ostream* outStream = nullptr;
std::ostream* errStream = nullptr;

bool holding = false;
std::vector<HeldText> held;

bool uciOutput = false;
bool lineOpen = false;  // a partial text has begun a line on standard output

bool isUciAnswer(std::string_view text) {
  static constexpr std::string_view answers[] = {"id",   "option", "uciok",          "readyok",
                                                 "info", "bestmove", "copyprotection", "registration"};
  for (std::string_view a : answers)
    if (text.substr(0, a.size()) == a && (text.size() == a.size() || text[a.size()] == ' ')) return true;
  return false;
}

std::ostream& out() { return outStream ? *outStream : std::cout; }
std::ostream& err() { return errStream ? *errStream : std::cerr; }

// Under the lock: keeps the text when holding, otherwise writes it.
void emit(bool error, std::string_view text, bool lineEnd) {
  if (holding) {
    HeldText& t = held.emplace_back();
    t.error = error;
    t.text.assign(text);
    if (lineEnd) t.text += '\n';
    return;
  }
  std::ostream& s = error ? err() : out();
  if (!error) {
    if (uciOutput && !lineOpen && !isUciAnswer(text)) s << "info string ";
    lineOpen = !lineEnd && !text.empty() && text.back() != '\n';
  }
  s << text;
  if (lineEnd) s << '\n';
  s.flush();
  // Nobody reads the protocol lines any more (the GUI closed the pipe):
  // say so and end at once, from whichever thread wrote. A failed standard
  // error is left alone.
  if (!error && !s && !outStream) {
    err() << "standard output is closed, Orv stops" << std::endl;
    std::_Exit(1);
  }
}
}  // namespace

void printLine(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  emit(false, text, true);
}

void printPartial(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  emit(false, text, false);
}

void printError(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  emit(true, text, true);
}

void holdOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  holding = true;
}

std::vector<HeldText> releaseOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  holding = false;
  std::vector<HeldText> texts;
  texts.swap(held);
  return texts;
}

void writeHeld(const std::vector<HeldText>& texts) {
  std::lock_guard<std::mutex> lock(outputMutex);
  for (const HeldText& t : texts) emit(t.error, t.text, false);
}

void printProgress(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // Back to the line start, the new text, then clear what a longer text left.
  err() << '\r' << text << "\x1b[K";
  err().flush();
}

void setUciOutput(bool on) {
  std::lock_guard<std::mutex> lock(outputMutex);
  uciOutput = on;
}

void setOutputStreams(std::ostream* out, std::ostream* err) {
  std::lock_guard<std::mutex> lock(outputMutex);
  outStream = out;
  errStream = err;
}

}  // namespace orv
