#pragma once
// InputReader: the engine's one path for protocol input. A thread of its own
// reads standard input line by line into a queue, so the front end can keep
// answering urgent lines ("?", "stop", "isready") while a search runs, and
// every other line waits its turn in order.
//
// Lines come out without their line end: a trailing CR (a GUI on Windows
// line ends) is removed with the LF.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orv {

class InputReader {
 public:
  enum class Status { Line, Timeout, End };

  // Starts reading `in` on a thread of its own at once. `in` must outlive
  // the reader.
  explicit InputReader(std::istream& in);
  // A reader blocked on a terminal or pipe cannot be woken: its thread is
  // then left running on its own share of the queue until the process ends.
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  // The next line in order; false once the input has ended and every line
  // was taken.
  bool next(std::string& line);
  // The next line without taking it (it stays first in the queue); false
  // once the input has ended with nothing waiting. The process start reads
  // the first line this way to choose the protocol.
  bool peek(std::string& line);
  // As next(), waiting at most `timeout`.
  Status next(std::string& line, std::chrono::milliseconds timeout);
  // Picks one of the waiting lines (oldest first) to take out of turn, or
  // none. It sees the whole queue, so it can let a line jump only the lines
  // it knows to be harmless.
  using Chooser = std::function<std::optional<size_t>(const std::deque<std::string>& waiting)>;
  // The chooser that picks the first waiting line `urgent` accepts.
  static Chooser firstMatching(std::function<bool(const std::string&)> urgent);

  // Whether `choose` picks one of the waiting lines; none is taken, so
  // every line keeps its place in the order.
  [[nodiscard]] bool picks(const Chooser& choose) const;
  // Removes and returns the waiting line `choose` picks, leaving the others
  // in order; false when it picks none.
  bool takeFirst(const Chooser& choose, std::string& line);
  // Waits up to `timeout` until `choose` picks a waiting line (then takes
  // it, as takeFirst does); Timeout also when input ended without one.
  Status waitFor(const Chooser& choose, std::string& line, std::chrono::milliseconds timeout);
  // True once the input has ended (lines may still be waiting).
  [[nodiscard]] bool ended() const;
  // True once the input has ended and every line was taken: nothing can
  // arrive any more.
  [[nodiscard]] bool exhausted() const;

 private:
  // Shared with the reading thread, which may outlive the reader.
  struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
  };
  static void readLoop(std::istream& in, const std::shared_ptr<Queue>& queue);

  std::shared_ptr<Queue> q_;
  std::thread thread_;
};

// Removes a trailing CR, as left by a CR LF line end.
void stripLineEnd(std::string& line);

}  // namespace orv
