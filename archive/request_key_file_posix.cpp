// POSIX: reading the request key setting's file (Windows: request_key_file_win32.cpp).
// The open (which must not wait on a FIFO) and the file's kind are POSIX's own; the
// reading and the close go through the file seam like every file's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/request_key.h"
#include "archive/request_key_file.h"
#include "classlib/file_system.h"
#include "classlib/fileops.h"

std::vector<BYTE> LoadRequestKey(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto fail = [&](const std::string& what) { return CRequestKeyException("request key setting " + name + " " + what); };
  // O_NONBLOCK: a FIFO must not hold the program at start-up waiting for a writer;
  // anything but a regular file is refused below before a byte is read. Closed on
  // every way out.
  const OwnedFile file(FileOps::Current().Open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
  if (file.get() == kNoFile) {
    const int err = errno;
    if (err == ENOENT) throw fail("is missing");
    if (err == EISDIR) throw fail("is a folder, not a file");
    throw fail("cannot be opened: " + std::string(std::strerror(err)));
  }
  struct stat info;
  if (FileOps::Current().Fstat(static_cast<int>(file.get()), &info) != 0) {
    throw fail("cannot be read: " + std::string(std::strerror(errno)));
  }
  if (S_ISDIR(info.st_mode)) throw fail("is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw fail("is not a regular file");
  return ReadOpenRequestKeyFile(file.get(), name);
}
