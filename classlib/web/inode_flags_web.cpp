// The reader's page has no file system, and so no inode flags.
#include <cerrno>

#include "classlib/posix/fileops_posix.h"

int FileOps::GetInodeFlags(int, unsigned&) {
  errno = ENOTTY;
  return -1;
}
