// POSIX: the history file made private from its first instant.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "history/history_store.h"
#include "history/private_file.h"

HistoryResult<void> EnsurePrivateFile(const std::string& path) {
  using Kind = HistoryError::Kind;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        return HistoryFailure(Kind::refusedPath, path + " is a symbolic link; a history is opened only at its own path");
      }
      if (!S_ISREG(st.st_mode)) return HistoryFailure(Kind::refusedPath, path + " is no regular file");
      return {};
    }
    if (errno != ENOENT) {
      return HistoryFailure(Kind::cannotOpen, "could not look at " + path + ": " + std::strerror(errno));
    }
    // O_EXCL with O_NOFOLLOW: made here, or someone else made it first and we look again.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      close(fd);
      return {};
    }
    if (errno != EEXIST) {
      return HistoryFailure(Kind::cannotOpen, "could not make " + path + ": " + std::strerror(errno));
    }
  }
  return HistoryFailure(Kind::cannotOpen, "could not make " + path + ": it keeps appearing and vanishing");
}
