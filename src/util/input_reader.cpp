#include "util/input_reader.h"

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

bool InputReader::takeFirst(const std::function<bool(const std::string&)>& urgent, std::string& line) {
  std::lock_guard<std::mutex> lock(q_->mutex);
  for (auto it = q_->lines.begin(); it != q_->lines.end(); ++it) {
    if (urgent(*it)) {
      line = std::move(*it);
      q_->lines.erase(it);
      return true;
    }
  }
  return false;
}

InputReader::Status InputReader::waitFor(const std::function<bool(const std::string&)>& urgent,
                                         std::string& line, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(q_->mutex);
  auto found = q_->lines.end();
  const auto ready = [&] {
    for (found = q_->lines.begin(); found != q_->lines.end(); ++found)
      if (urgent(*found)) return true;
    return q_->ended;
  };
  if (!q_->arrived.wait_for(lock, timeout, ready) || found == q_->lines.end()) return Status::Timeout;
  line = std::move(*found);
  q_->lines.erase(found);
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
