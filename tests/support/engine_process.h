#pragma once
// Runs the real engine binary in a fresh working directory and talks to it
// through pipes, as a GUI would. Every read has a timeout, so a hung engine
// fails the test instead of hanging it.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::test {

class EngineProcess {
 public:
  // `settings`: contents of settings.ini, or nullopt for no file.
  explicit EngineProcess(const std::optional<std::string>& settings,
                         const std::vector<std::string>& args = {});
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  void send(const std::string& line);
  void closeInput();
  // Closes the reading end of the engine's standard output, as a GUI that
  // has gone away: the engine's next line finds nobody to read it.
  void closeOutput();
  // Next line on stdout; nullopt at end of output or after the timeout.
  std::optional<std::string> readLine(int timeoutMs = 30000);
  // Reads stdout lines until one satisfies `pred`; returns it, or nullopt.
  // Every line read on the way is appended to `seen` when given.
  template <class Pred>
  std::optional<std::string> readUntil(Pred pred, std::vector<std::string>* seen = nullptr,
                                       int timeoutMs = 30000) {
    while (auto line = readLine(timeoutMs)) {
      if (seen) seen->push_back(*line);
      if (pred(*line)) return line;
    }
    return std::nullopt;
  }
  // All remaining stdout lines up to the end of output.
  std::vector<std::string> readAll(int timeoutMs = 30000);
  // Exit status once the process has ended; -1 after the timeout (the
  // process is then killed), 128 + n for a death by signal n.
  int waitExit(int timeoutMs = 30000);
  // The signal that ended the process, 0 when it exited (after waitExit).
  int termSignal() const { return termSignal_; }
  // Peak resident memory of the ended process in KB (after waitExit), -1 before.
  long maxRssKb() const { return maxRssKb_; }
  // Everything written to stderr so far (drained without blocking).
  std::string errorText();
  void signal(int sig);
  bool running();
  const std::string& dir() const { return dir_; }

 private:
  bool fill(int timeoutMs);  // reads whatever is available into the buffers
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string dir_;
  std::string outBuf_, errBuf_;
  bool outEof_ = false, errEof_ = false;
  int status_ = -2;
  int termSignal_ = 0;
  long maxRssKb_ = -1;
};

// One run of a program (the engine or a tool) in a fresh, empty working
// directory, with `input` waiting on its stdin.
struct ProgramRun {
  bool exited = false;     // ended by exit, not by a signal
  int exitStatus = -1;     // when exited
  int signal = 0;          // when killed by a signal (SIGKILL after the timeout)
  std::string out, err;
  std::string unreadInput; // what the program left unread on its stdin
  std::string dir;         // the working directory it ran in (removed afterwards)
};
ProgramRun runInEmptyDirectory(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input, int timeoutMs = 30000);
// The same in an existing directory `dir` (left in place), with changes to
// the environment: "NAME=VALUE" sets a variable, "NAME" alone removes it.
ProgramRun runInDirectory(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::vector<std::string>& env = {},
                          int timeoutMs = 30000);

// True for a thinking-output line: depth, score, time, nodes, then text.
bool isThinkingLine(const std::string& line);

}  // namespace orv::test
