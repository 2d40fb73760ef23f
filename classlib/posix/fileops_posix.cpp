// POSIX implementation of the file operations seam.
#include "classlib/posix/fileops_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileOps g_default;
FileOps* g_current = &g_default;
}  // namespace

int FileOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
ssize_t FileOps::Read(int fd, void* data, size_t size) { return ::read(fd, data, size); }
off_t FileOps::Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileOps::Fsync(int fd) { return ::fsync(fd); }
int FileOps::Close(int fd) { return ::close(fd); }
int FileOps::Unlink(const char* path) { return ::unlink(path); }
int FileOps::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileOps::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int FileOps::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int FileOps::Access(const char* path, int mode) { return ::access(path, mode); }
int FileOps::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileOps::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileOps::Openat(int dirfd, const char* name, int flags, mode_t mode) { return ::openat(dirfd, name, flags, mode); }
ssize_t FileOps::Readlinkat(int dirfd, const char* name, char* buffer, size_t size) {
  return ::readlinkat(dirfd, name, buffer, size);
}
int FileOps::Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}
int FileOps::Renameat(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat(fromDir, from, toDir, to);
}
int FileOps::Unlinkat(int dirfd, const char* name, int flags) { return ::unlinkat(dirfd, name, flags); }
int FileOps::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileOps::FolderNames(int fd, std::vector<std::string>& names) {
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return -1;
  DIR* folder = ::fdopendir(own);
  if (!folder) {
    ::close(own);
    return -1;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return 0;
}

FileOps& FileOps::Current() { return *g_current; }

FileOps* FileOps::Install(FileOps* ops) {
  FileOps* previous = g_current == &g_default ? nullptr : g_current;
  g_current = ops ? ops : &g_default;
  return previous;
}
