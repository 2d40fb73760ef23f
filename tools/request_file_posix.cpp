// POSIX: the reader's file reading (Windows: request_file_win32.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "classlib/exceptions.h"
#include "tools/request_reader.h"

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    reason = path + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    reason = path + " is a folder, not a request file";
    return false;
  }
  BYTE buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = path + " cannot be read: " + std::strerror(errno);
      return false;
    }
    try {
      file.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      reason = path + " cannot be read: it is too large to hold in memory";
      return false;
    }
  }
}
