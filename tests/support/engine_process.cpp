#include "support/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace orv::test {

namespace {
const char* const TABLE_FILES[] = {"wqmoves.bin", "bqmoves.bin", "wrmoves.bin", "brmoves.bin", "wnmoves.bin",
                                   "bnmoves.bin", "wbmoves.bin", "bbmoves.bin", "wkmoves.bin", "bkmoves.bin"};

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

EngineProcess::EngineProcess(const std::optional<std::string>& settings, const std::vector<std::string>& args) {
  ::signal(SIGPIPE, SIG_IGN);  // a dead engine must fail a test, not kill it
  char tmpl[] = "/tmp/orv-protocol-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  for (const char* f : TABLE_FILES) fs::copy_file(fs::path(ORV_RUN_DIR) / f, fs::path(dir_) / f);
  if (settings) std::ofstream(fs::path(dir_) / "settings.ini") << *settings;

  const std::string binary = std::string(ORV_BINARY_DIR) + "/orv";
  std::vector<std::string> argvStore{binary};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
}

EngineProcess::~EngineProcess() {
  if (in_ >= 0) close(in_);
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  close(err_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void EngineProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n <= 0) return;  // the engine has gone; the reads will show it
    done += static_cast<size_t>(n);
  }
}

void EngineProcess::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void EngineProcess::closeOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
  outEof_ = true;
}

bool EngineProcess::fill(int timeoutMs) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (outEof_) fds[0].fd = -1;
  if (errEof_) fds[1].fd = -1;
  if (outEof_ && errEof_) return false;
  int r = poll(fds, 2, timeoutMs);
  if (r <= 0) return false;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) (i == 0 ? outEof_ : errEof_) = true;
      else (i == 0 ? outBuf_ : errBuf_).append(buf, static_cast<size_t>(n));
    }
  }
  return true;
}

std::optional<std::string> EngineProcess::readLine(int timeoutMs) {
  const int64_t deadline = nowMs() + timeoutMs;
  for (;;) {
    size_t nl = outBuf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = outBuf_.substr(0, nl);
      outBuf_.erase(0, nl + 1);
      return line;
    }
    if (outEof_) {
      if (outBuf_.empty()) return std::nullopt;
      std::string rest = std::move(outBuf_);
      outBuf_.clear();
      return rest;
    }
    const int64_t left = deadline - nowMs();
    if (left <= 0) return std::nullopt;
    fill(static_cast<int>(left));
  }
}

std::vector<std::string> EngineProcess::readAll(int timeoutMs) {
  std::vector<std::string> lines;
  while (auto line = readLine(timeoutMs)) lines.push_back(*line);
  return lines;
}

int EngineProcess::waitExit(int timeoutMs) {
  if (status_ != -2) return status_;
  const int64_t deadline = nowMs() + timeoutMs;
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) break;
    if (nowMs() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      return status_ = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  maxRssKb_ = usage.ru_maxrss;
  return status_;
}

std::string EngineProcess::errorText() {
  while (!errEof_) {
    pollfd fd{err_, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) break;
    char buf[4096];
    ssize_t n = read(err_, buf, sizeof buf);
    if (n <= 0) errEof_ = true;
    else errBuf_.append(buf, static_cast<size_t>(n));
  }
  return errBuf_;
}

void EngineProcess::signal(int sig) { kill(pid_, sig); }

bool EngineProcess::running() {
  if (status_ != -2) return false;
  int status = 0;
  rusage usage{};
  pid_t r = wait4(pid_, &status, WNOHANG, &usage);
  if (r == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    maxRssKb_ = usage.ru_maxrss;
    return false;
  }
  return true;
}

ProgramRun runInEmptyDirectory(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input, int timeoutMs) {
  char tmpl[] = "/tmp/orv-empty-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  const std::string dir = tmpl;
  // ORV_DATA of whoever runs the tests must not stand in for the missing data.
  ProgramRun run = runInDirectory(dir, program, args, input, {"ORV_DATA"}, timeoutMs);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}

ProgramRun runInDirectory(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::vector<std::string>& env, int timeoutMs) {
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> argvStore{program};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The input is written before the program starts and the writing end is
  // closed; the test keeps its own reading end, so whatever the program does
  // not consume can be read back afterwards.
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  if (input.size() > 4096) throw std::runtime_error("input larger than a pipe buffer");
  if (write(inPipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("write failed");
  close(inPipe[1]);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string& e : env) {
      const size_t eq = e.find('=');
      if (eq == std::string::npos) unsetenv(e.c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  ProgramRun run;
  run.dir = fs::canonical(dir).string();  // as the program sees its working directory
  const int64_t deadline = nowMs() + timeoutMs;
  bool outOpen = true, errOpen = true, killed = false;
  while (outOpen || errOpen) {
    const int64_t left = deadline - nowMs();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) (i == 0 ? outOpen : errOpen) = false;
      else (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (killed && run.signal == 0) run.signal = SIGKILL;

  fcntl(inPipe[0], F_SETFL, O_NONBLOCK);
  char buf[4096];
  ssize_t n;
  while ((n = read(inPipe[0], buf, sizeof buf)) > 0) run.unreadInput.append(buf, static_cast<size_t>(n));
  close(inPipe[0]);
  close(outPipe[0]);
  close(errPipe[0]);
  return run;
}

bool isThinkingLine(const std::string& line) {
  static const std::regex thinking(R"(^-?\d+ -?\d+ -?\d+ -?\d+.*)");
  return std::regex_match(line, thinking);
}

}  // namespace orv::test
