// POSIX: the reader's file reading (Windows: request_file_win32.cpp). The path is
// opened as the bytes it was given and its kind is asked of fstat, which only POSIX
// has; reading and closing go through the file seam like every file's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "classlib/file_system.h"
#include "classlib/fileops.h"
#include "tools/request_file.h"
#include "tools/request_reader.h"

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  const std::string name = RequestName(path);
  const bool standardInput = path == "-";
  // Closed on every way out; standard input is not ours to close.
  const OwnedFile owned(standardInput ? kNoFile : FileOps::Current().Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  const FileHandle in = standardInput ? STDIN_FILENO : owned.get();
  if (in < 0) {
    reason = name + " cannot be opened: " + FileErrorText(errno);
    return false;
  }
  struct stat info {};
  if (FileOps::Current().Fstat(static_cast<int>(in), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      reason = name + " is a folder, not a request file";
      return false;
    }
    if (S_ISREG(info.st_mode) && static_cast<ULONGLONG>(info.st_size) > kMaxRequestBytes) {
      reason = TooLargeRequestReason(name);
      return false;
    }
  }
  return ReadOpenRequestFile(in, name, 0, file, reason);
}
