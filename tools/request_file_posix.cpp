// POSIX: the reader's file reading (Windows: request_file_win32.cpp). The path is
// opened as the bytes it was given and its kind is asked of stat and fstat, which
// only POSIX has; reading and closing go through the file seam like every file's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "classlib/file_system.h"
#include "classlib/fileops.h"
#include "tools/request_file.h"
#include "tools/request_reader.h"

namespace {
bool IsDevice(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); }
}  // namespace

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  const std::string name = RequestName(path);
  const bool standardInput = path == "-";
  // Standard input is whatever the caller connected, except a terminal, which would
  // be read until someone types the end. A named device (a terminal, a serial line,
  // a disk) is refused before it is opened, since opening one may already wait or
  // act; the fstat below refuses one that took the path's place meanwhile.
  if (standardInput && ::isatty(STDIN_FILENO)) {
    reason = TerminalRequestReason(name);
    return false;
  }
  struct stat info {};
  if (!standardInput && FileOps::Current().Stat(path.c_str(), &info) == 0 && IsDevice(info)) {
    reason = DeviceRequestReason(name);
    return false;
  }
  // Closed on every way out; standard input is not ours to close.
  const OwnedFile owned(standardInput ? kNoFile
                                      : FileOps::Current().Open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC, 0));
  const FileHandle in = standardInput ? STDIN_FILENO : owned.get();
  if (in < 0) {
    reason = name + " cannot be opened: " + FileErrorText(errno);
    return false;
  }
  if (FileOps::Current().Fstat(static_cast<int>(in), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      reason = name + " is a folder, not a request file";
      return false;
    }
    if (!standardInput && IsDevice(info)) {
      reason = DeviceRequestReason(name);
      return false;
    }
    if (S_ISREG(info.st_mode) && static_cast<ULONGLONG>(info.st_size) > kMaxRequestBytes) {
      reason = TooLargeRequestReason(name);
      return false;
    }
  }
  return ReadOpenRequestFile(in, name, 0, file, reason);
}
