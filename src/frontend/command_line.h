#pragma once
// The engine's command line: "-ics", "--data DIR", and the requests that
// answer at once without starting the engine: --help, --version and
// "bench [DEPTH]" (the strong search's bench signature, as testing
// frameworks such as OpenBench run it).
#include <string>
#include <vector>

namespace orv {

struct EngineOptions {
  enum class Action { Play, Help, Version, Bench, Error };
  Action action = Action::Play;
  bool ics = false;        // "-ics": the Internet Chess Server lines
  std::string dataDir;     // "--data DIR"; empty: search the usual places
  int benchDepth = 0;      // "bench DEPTH"; 0: the signature's depth
  std::string error;       // Action::Error: what was wrong, one line
};

// `args` are the arguments after the program name. Empty arguments are passed
// over; any other argument that is not one of the above is an error (so is
// an empty directory after --data).
[[nodiscard]] EngineOptions parseEngineArgs(const std::vector<std::string>& args);

// The text --help prints.
[[nodiscard]] std::string engineUsage();

// Answers a request that is not Play: the usage or the version on standard
// output (status 0), or the error and the usage on standard error (status 2).
[[nodiscard]] int answerWithoutPlaying(const EngineOptions& options);

}  // namespace orv
