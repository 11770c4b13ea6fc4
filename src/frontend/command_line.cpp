#include "frontend/command_line.h"

#include "search/orv.h"
#include "util/numbers.h"
#include "util/output.h"
#include "util/usage.h"
#include "util/version.h"

namespace orv {

EngineOptions parseEngineArgs(const std::vector<std::string>& args) {
  EngineOptions o;
  auto fail = [&](const std::string& what) {
    o.action = EngineOptions::Action::Error;
    o.error = what;
    return o;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A GUI or tournament manager with an empty argument field passes it on
    // as '' (xboard does): it names nothing, so it asks for nothing.
    if (a.empty()) continue;
    if (a == "-ics") {
      o.ics = true;
    } else if (a == "--data") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return fail("--data needs a directory");
      o.dataDir = args[++i];
    } else if (a.rfind("--data=", 0) == 0) {
      o.dataDir = a.substr(7);
      if (o.dataDir.empty()) return fail("--data needs a directory");
    } else if (a == "-h" || a == "--help") {
      o.action = EngineOptions::Action::Help;
    } else if (a == "-v" || a == "--version") {
      if (o.action != EngineOptions::Action::Help) o.action = EngineOptions::Action::Version;
    } else if (a == "bench") {
      if (o.action == EngineOptions::Action::Play) o.action = EngineOptions::Action::Bench;
      // An optional depth follows (1 .. the deepest search the engine has room for).
      int64_t depth = 0;
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] >= '0' && args[i + 1][0] <= '9') {
        if (readInteger(args[i + 1], depth, Overflow::Refuse) != NumberRead::Ok || depth < 1 || depth > Orv::MAX_DEPTH)
          return fail("the bench depth must be a whole number from 1 to " + std::to_string(Orv::MAX_DEPTH) +
                      ", not '" + args[i + 1] + "'");
        o.benchDepth = static_cast<int>(depth);
        ++i;
      }
    } else {
      return fail("unknown argument '" + a + "'");
    }
  }
  return o;
}

std::string engineUsage() {
  return "usage: orv [-ics] [--data DIR]\n"
         "       orv [--data DIR] bench [DEPTH]\n"
         "       orv --help | --version\n"
         "Plays chess through the xboard (CECP) or the UCI protocol: a GUI writes\n"
         "commands to its standard input and reads its moves from its standard\n"
         "output. The GUI's first line chooses: \"uci\" for UCI, anything else\n"
         "for xboard. UCI plays the strong search, xboard the classic one,\n"
         "unless search= in settings.ini or the Search option chooses.\n"
         "  -ics          also print the seek and thank-you lines for a chess server\n"
         "  --data DIR    read the move tables (and the book, when the working\n"
         "                directory lacks it) from DIR only\n"
         "  -h, --help    print this text and exit\n"
         "  -v, --version print the version and exit\n"
         "  bench [DEPTH] search the bench positions with the strong search (to\n"
         "                depth 10 unless DEPTH is given), print the node count\n"
         "                and the speed (\"N nodes M nps\" last) and exit\n"
         "Data: the working directory first (settings.ini, the book, the move\n"
         "tables); without move tables there, $ORV_DATA, then the data directory\n"
         "that belongs to the program (build/run, or share/orv when installed).\n"
         "The book named in settings.ini is read as named when the name is\n"
         "absolute or stands in the working directory, else from the first of\n"
         "those places that holds it.";
}

int answerWithoutPlaying(const EngineOptions& options) {
  switch (options.action) {
    case EngineOptions::Action::Help:
      return printUsage(engineUsage());
    case EngineOptions::Action::Version:
      printLine(XBOARD_NAME);
      return 0;
    default:
      return usageError("orv", options.error, engineUsage());
  }
}

}  // namespace orv
