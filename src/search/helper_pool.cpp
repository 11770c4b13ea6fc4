#include "search/helper_pool.h"

#include <new>

namespace orv {

HelperPool::HelperPool() = default;

HelperPool::~HelperPool() { stop(); }

void HelperPool::applyOverrides(Settings& s) {
  s.useBook = false;
  s.postThinking = false;
  s.hashsize = 1;
}

Settings HelperPool::settingsFor(const Settings& main) {
  Settings s = main;
  applyOverrides(s);
  return s;
}

bool HelperPool::resize(int n, const WorkerMaker& make) {
  if (n < size()) helpers.resize(static_cast<std::size_t>(n));
  if (n <= size()) return true;
  try {
    std::vector<std::unique_ptr<Helper>> grown;
    grown.reserve(static_cast<std::size_t>(n));
    for (int i = size(); i < n; ++i) {
      // Helper i is thread i + 1: the odd threads start one ply deeper.
      auto h = std::make_unique<Helper>();
      h->worker = make(i + 1);
      grown.push_back(std::move(h));
    }
    helpers.reserve(static_cast<std::size_t>(n));
    for (auto& h : grown) helpers.push_back(std::move(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void HelperPool::attach(const SearchTable& table) {
  for (auto& h : helpers) h->worker->attach(table);
}

void HelperPool::start(const HelperTask& task) {
  for (auto& hp : helpers) {
    Helper& h = *hp;
    h.worker->prepare(task);
    h.thread = std::thread([&h] { h.worker->search(); });
  }
}

void HelperPool::stop() {
  for (auto& h : helpers) h->worker->requestStop();
  for (auto& h : helpers)
    if (h->thread.joinable()) h->thread.join();
}

int64_t HelperPool::nodes() const {
  int64_t sum = 0;
  for (const auto& h : helpers) sum += h->worker->postedNodes();
  return sum;
}

}  // namespace orv
