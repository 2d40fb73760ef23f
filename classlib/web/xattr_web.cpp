// The browser's memory file system keeps no extended attributes; its C library
// declares the calls but has none. Each answers as a file system without them does.

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>

extern "C" {

ssize_t getxattr(const char*, const char*, void*, size_t) { errno = ENOTSUP; return -1; }
ssize_t listxattr(const char*, char*, size_t) { errno = ENOTSUP; return -1; }
ssize_t fgetxattr(int, const char*, void*, size_t) { errno = ENOTSUP; return -1; }
ssize_t flistxattr(int, char*, size_t) { errno = ENOTSUP; return -1; }
int fsetxattr(int, const char*, const void*, size_t, int) { errno = ENOTSUP; return -1; }
int fremovexattr(int, const char*) { errno = ENOTSUP; return -1; }

}  // extern "C"
