// POSIX: the reader's file reading (Windows: request_file_win32.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "classlib/exceptions.h"
#include "tools/request_reader.h"
#include "classlib/fileops.h"

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) FileOps::Current().Close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  const std::string name = RequestName(path);
  const bool standardInput = path == "-";
  FileDescriptor fd(standardInput ? -1 : FileOps::Current().Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  const int in = standardInput ? STDIN_FILENO : fd.get();
  if (in < 0) {
    reason = name + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  const std::string tooLarge = name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
                               " MiB, the most a request file may hold";
  struct stat info {};
  if (FileOps::Current().Fstat(in, &info) == 0) {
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
    const ssize_t n = FileOps::Current().Read(in, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = name + " cannot be read: " + std::strerror(errno);
      return false;
    }
    total += static_cast<ULONGLONG>(n);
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
