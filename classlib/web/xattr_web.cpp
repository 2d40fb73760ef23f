// The reader's page has no file system, and so no extended attributes.
// Each call answers as a file system without them does.
#include <cerrno>

#include "classlib/posix/fileops_posix.h"

ssize_t FileOps::Listxattr(const char*, char*, size_t) { return errno = ENOTSUP, -1; }
ssize_t FileOps::Flistxattr(int, char*, size_t) { return errno = ENOTSUP, -1; }
ssize_t FileOps::Getxattr(const char*, const char*, void*, size_t) { return errno = ENOTSUP, -1; }
ssize_t FileOps::Fgetxattr(int, const char*, void*, size_t) { return errno = ENOTSUP, -1; }
int FileOps::Fsetxattr(int, const char*, const void*, size_t, int) { return errno = ENOTSUP, -1; }
int FileOps::Fremovexattr(int, const char*) { return errno = ENOTSUP, -1; }
