// POSIX implementation of the file operations seam.
#include "classlib/fileops.h"

#include <fcntl.h>
#include <stdio.h>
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
int FileOps::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileOps::Unlink(const char* path) { return ::unlink(path); }

FileOps& FileOps::Current() { return *g_current; }

FileOps* FileOps::Install(FileOps* ops) {
  FileOps* previous = g_current == &g_default ? nullptr : g_current;
  g_current = ops ? ops : &g_default;
  return previous;
}
