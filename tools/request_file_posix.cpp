// POSIX: the reader's file reading (Windows: request_file_win32.cpp). The path is
// opened as the bytes it was given and its kind is asked of fstat, which only POSIX
// has; reading and closing go through the file seam like every file's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/fileops.h"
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
  const std::string tooLarge = name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
                               " MiB, the most a request file may hold";
  struct stat info {};
  if (FileOps::Current().Fstat(static_cast<int>(in), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      reason = name + " is a folder, not a request file";
      return false;
    }
    if (S_ISREG(info.st_mode) && static_cast<ULONGLONG>(info.st_size) > kMaxRequestBytes) {
      reason = tooLarge;
      return false;
    }
  }
  // The size seen above may change, and endless inputs have none: the count of bytes
  // read is what ends the read.
  ULONGLONG total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    std::uint32_t n = 0;
    int error = 0;
    if (!FileSystem::Current().Read(in, buffer, sizeof buffer, n, error)) {
      reason = name + " cannot be read: " + FileErrorText(error);
      return false;
    }
    if (n == 0) return true;
    total += n;
    if (total > kMaxRequestBytes) {
      reason = tooLarge;
      return false;
    }
    try {
      file.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      reason = name + " cannot be read: it is too large to hold in memory";
      return false;
    }
  }
}
