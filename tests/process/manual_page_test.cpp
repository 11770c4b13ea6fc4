// The manual page against the engine itself: every option the engine
// announces in its `uci` answer has an entry under UCI OPTIONS in
// dist/orv.6, and every entry there is an option the engine announces.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace orv::test {
namespace {

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// The entries of the section: each is a ".TP" line followed by ".B NAME".
std::set<std::string> manualOptions() {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/dist/orv.6");
  EXPECT_TRUE(in) << "dist/orv.6 missing";
  std::set<std::string> names;
  bool inSection = false, afterTp = false;
  for (std::string line; std::getline(in, line);) {
    if (startsWith(line, ".SH ")) {
      inSection = line == ".SH UCI OPTIONS";
      continue;
    }
    if (!inSection) continue;
    if (afterTp && startsWith(line, ".B ")) names.insert(line.substr(3));
    afterTp = line == ".TP";
  }
  return names;
}

std::set<std::string> announcedOptions(const std::string& settings) {
  EngineProcess p(settings);
  p.send("uci");
  std::vector<std::string> handshake;
  EXPECT_TRUE(p.readUntil([](const std::string& l) { return l == "uciok"; }, &handshake));
  p.send("quit");
  EXPECT_EQ(p.waitExit(), 0);
  std::set<std::string> names;
  for (const std::string& l : handshake) {
    if (!startsWith(l, "option name ")) continue;
    const std::size_t type = l.find(" type ");
    EXPECT_NE(type, std::string::npos) << l;
    names.insert(l.substr(12, type - 12));
  }
  return names;
}

TEST(ManualPage, ListsExactlyTheUciOptions) {
  const std::set<std::string> manual = manualOptions();
  ASSERT_FALSE(manual.empty()) << "no UCI OPTIONS section in dist/orv.6";
  // Both with the defaults and with every key of settings.ini set: the
  // options do not depend on the settings.
  for (const std::string& settings :
       {std::string("useBook=false\n"),
        std::string("hashsize=1000\nthreads=2\ncontempt=0.5\nuseBook=false\nsearch=strong\nweights=tuned\n")}) {
    SCOPED_TRACE(settings);
    const std::set<std::string> announced = announcedOptions(settings);
    ASSERT_FALSE(announced.empty());
    for (const std::string& name : announced)
      EXPECT_TRUE(manual.count(name)) << "the manual page does not describe the option " << name;
    for (const std::string& name : manual)
      EXPECT_TRUE(announced.count(name)) << "the manual page describes an option the engine lacks: " << name;
  }
}

}  // namespace
}  // namespace orv::test
