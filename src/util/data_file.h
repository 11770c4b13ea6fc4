#pragma once
// A look at a data file (the settings, the book, the tuned weights) before
// it is read. Opening a FIFO for reading waits for a writer, so a named pipe
// in a data file's place would hold the start up for ever; a device or a
// socket is no data file either. The look opens the file without waiting,
// asks what it is and closes it again; only a regular file goes on to its
// reader.
#include <string>

namespace orv {

enum class DataFileKind {
  Regular,     // a plain file that could be opened for reading
  Missing,     // nothing stands under the name
  NotRegular,  // a directory, a FIFO, a device or a socket
  Unreadable,  // something stands there that cannot be opened
};

[[nodiscard]] DataFileKind lookAtDataFile(const std::string& path);

// For a message: "is a directory", "is not a regular file (a named pipe)",
// "cannot be read"... Never a system error text (xboard reads some of those,
// such as "No such file", as a failed engine start).
[[nodiscard]] std::string dataFileProblem(const std::string& path, DataFileKind kind);

}  // namespace orv
