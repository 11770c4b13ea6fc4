/*
 * Checks a line reader that sits on an input stream and hands out lines in order, out of turn by a
 * predicate, or after a bounded wait. Two tests feed it a string stream that ends by itself, so
 * they cover order, line ends and the end state. The last uses a real pipe, because only an input
 * that stays open can make a wait time out.
 */
#include "util/input_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include <ext/stdio_filebuf.h>

namespace orv {
namespace {

using namespace std::chrono_literals;

TEST(InputReader, LinesComeInOrderWithoutLineEnds) {
  std::istringstream in("new\r\ne2e4\n\nquit\r\n");
  InputReader reader(in);
  std::string line;
  // Peeking must not consume: "new" is expected again as the first result of the loop below.
  ASSERT_TRUE(reader.peek(line));
  EXPECT_EQ(line, "new");
  for (const char* want : {"new", "e2e4", "", "quit"}) {
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(reader.next(line));
  EXPECT_FALSE(reader.peek(line));
  EXPECT_EQ(reader.next(line, 10ms), InputReader::Status::End);
}

TEST(InputReader, UrgentLineJumpsTheQueueOthersKeepTheirOrder) {
  std::istringstream in("time 100\notim 200\n?\ne2e4\n");
  InputReader reader(in);
  std::string line;
  const auto moveNow = InputReader::firstMatching([](const std::string& l) { return l == "?"; });
  ASSERT_EQ(reader.waitFor(moveNow, line, 2000ms), InputReader::Status::Line);
  EXPECT_EQ(line, "?");
  // The match left the queue when it was taken, so a second look finds none.
  EXPECT_FALSE(reader.takeFirst(moveNow, line));
  for (const char* want : {"time 100", "otim 200", "e2e4"}) {
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, want);
  }
}

// A pipe stays open while the GUI is silent: waits time out, and a line
// written later is delivered.
TEST(InputReader, WaitsOnAnOpenPipeThenDeliversLateLines) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  __gnu_cxx::stdio_filebuf<char> buf(fds[0], std::ios::in);
  std::istream in(&buf);
  std::string line;
  {
    // The stream and its buffer are declared outside this block because the reader's thread may
    // still use them after the reader is gone.
    InputReader reader(in);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.next(line, 50ms), InputReader::Status::Timeout);
    EXPECT_EQ(reader.waitFor(InputReader::firstMatching([](const std::string&) { return true; }), line, 50ms),
              InputReader::Status::Timeout);
    // Two waits of 50 ms make 100; the bound of 90 leaves some slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
    ASSERT_EQ(write(fds[1], "stop\r\n", 6), 6);
    ASSERT_EQ(reader.next(line, 2000ms), InputReader::Status::Line);
    EXPECT_EQ(line, "stop");
    EXPECT_FALSE(reader.ended());
  }  // the reader goes while its thread still waits on the pipe
  close(fds[1]);
  std::this_thread::sleep_for(50ms);  // the orphaned thread sees the end and leaves
}

}  // namespace
}  // namespace orv
