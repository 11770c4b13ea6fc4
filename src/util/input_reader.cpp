#include "util/input_reader.h"

#include <cstddef>

namespace orv {

void stripLineEnd(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

InputReader::InputReader(std::istream& in) : q_(std::make_shared<Queue>()) {
  thread_ = std::thread([&in, queue = q_] { readLoop(in, queue); });
}

InputReader::~InputReader() {
  // A finite input (a file, a test's string) is normally read to its end
  // within moments: wait for that rather than orphan the thread.
  bool done;
  {
    std::unique_lock<std::mutex> lock(q_->mutex);
    done = q_->arrived.wait_for(lock, std::chrono::milliseconds(200), [this] { return q_->ended; });
  }
  if (done) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void InputReader::readLoop(std::istream& in, const std::shared_ptr<Queue>& queue) {
  std::string line;
  while (std::getline(in, line)) {
    stripLineEnd(line);
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->lines.push_back(std::move(line));
    }
    queue->arrived.notify_all();
    line.clear();
  }
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->ended = true;
  }
  queue->arrived.notify_all();
}

bool InputReader::next(std::string& line) {
  std::unique_lock<std::mutex> lock(q_->mutex);
  q_->arrived.wait(lock, [this] { return !q_->lines.empty() || q_->ended; });
  if (q_->lines.empty()) return false;
  line = std::move(q_->lines.front());
  q_->lines.pop_front();
  return true;
}

bool InputReader::peek(std::string& line) {
  std::unique_lock<std::mutex> lock(q_->mutex);
  q_->arrived.wait(lock, [this] { return !q_->lines.empty() || q_->ended; });
  if (q_->lines.empty()) return false;
  line = q_->lines.front();
  return true;
}

InputReader::Status InputReader::next(std::string& line, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(q_->mutex);
  if (!q_->arrived.wait_for(lock, timeout, [this] { return !q_->lines.empty() || q_->ended; }))
    return Status::Timeout;
  if (q_->lines.empty()) return Status::End;
  line = std::move(q_->lines.front());
  q_->lines.pop_front();
  return Status::Line;
}

InputReader::Chooser InputReader::firstMatching(std::function<bool(const std::string&)> urgent) {
  return [urgent = std::move(urgent)](const std::deque<std::string>& waiting) -> std::optional<size_t> {
    for (size_t i = 0; i < waiting.size(); ++i)
      if (urgent(waiting[i])) return i;
    return std::nullopt;
  };
}

namespace {

constexpr size_t NONE = static_cast<size_t>(-1);

// The index the chooser picks, or NONE (also for an index past the end).
size_t pickedIndex(const InputReader::Chooser& choose, const std::deque<std::string>& lines) {
  const std::optional<size_t> picked = choose(lines);
  return picked.has_value() && *picked < lines.size() ? *picked : NONE;
}

}  // namespace

bool InputReader::picks(const Chooser& choose) const {
  std::lock_guard<std::mutex> lock(q_->mutex);
  return pickedIndex(choose, q_->lines) != NONE;
}

bool InputReader::takeFirst(const Chooser& choose, std::string& line) {
  std::lock_guard<std::mutex> lock(q_->mutex);
  const size_t picked = pickedIndex(choose, q_->lines);
  if (picked == NONE) return false;
  line = std::move(q_->lines[picked]);
  q_->lines.erase(q_->lines.begin() + static_cast<std::ptrdiff_t>(picked));
  return true;
}

InputReader::Status InputReader::waitFor(const Chooser& choose, std::string& line,
                                         std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(q_->mutex);
  size_t picked = NONE;
  const auto ready = [&] {
    picked = pickedIndex(choose, q_->lines);
    return picked != NONE || q_->ended;
  };
  if (!q_->arrived.wait_for(lock, timeout, ready) || picked == NONE) return Status::Timeout;
  line = std::move(q_->lines[picked]);
  q_->lines.erase(q_->lines.begin() + static_cast<std::ptrdiff_t>(picked));
  return Status::Line;
}

bool InputReader::ended() const {
  std::lock_guard<std::mutex> lock(q_->mutex);
  return q_->ended;
}

bool InputReader::exhausted() const {
  std::lock_guard<std::mutex> lock(q_->mutex);
  return q_->ended && q_->lines.empty();
}

}  // namespace orv
