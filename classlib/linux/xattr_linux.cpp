// Linux: the extended attributes of the file operations seam, through Linux's xattr
// calls (the access ACL among them as system.posix_acl_access).
#include <sys/types.h>
#include <sys/xattr.h>

#include "classlib/posix/fileops_posix.h"

ssize_t FileOps::Listxattr(const char* path, char* list, size_t size) { return ::listxattr(path, list, size); }
ssize_t FileOps::Flistxattr(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
ssize_t FileOps::Getxattr(const char* path, const char* name, void* value, size_t size) {
  return ::getxattr(path, name, value, size);
}
ssize_t FileOps::Fgetxattr(int fd, const char* name, void* value, size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int FileOps::Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}
int FileOps::Fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }
