#include "util/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

DataFileKind lookAtDataFile(const std::string& path) {
  struct stat entry {};
  // lstat: a dangling or looping symbolic link still stands there.
  if (::lstat(path.c_str(), &entry) != 0) return DataFileKind::Missing;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return DataFileKind::Unreadable;
  struct stat file {};
  const bool statted = ::fstat(fd, &file) == 0;
  ::close(fd);
  if (!statted) return DataFileKind::Unreadable;
  return S_ISREG(file.st_mode) ? DataFileKind::Regular : DataFileKind::NotRegular;
}

std::string dataFileProblem(const std::string& path, DataFileKind kind) {
  switch (kind) {
    case DataFileKind::Regular:
      return path + " can be read";
    case DataFileKind::Missing:
      return "cannot open " + path;
    case DataFileKind::Unreadable:
      return path + " cannot be read";
    case DataFileKind::NotRegular:
      break;
  }
  struct stat file {};
  const char* what = "something other than a file";
  if (::stat(path.c_str(), &file) == 0) {
    if (S_ISDIR(file.st_mode)) what = "a directory";
    else if (S_ISFIFO(file.st_mode)) what = "a named pipe";
    else if (S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode)) what = "a device";
    else if (S_ISSOCK(file.st_mode)) what = "a socket";
  }
  return path + " is " + what + ", not a regular file";
}

}  // namespace orv
