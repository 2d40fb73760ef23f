// The reader's page: the browser's memory file system keeps no inode flags.
#include <cerrno>

#include "classlib/posix/fileops_posix.h"

int FileOps::GetInodeFlags(int, unsigned&) {
  errno = ENOTTY;
  return -1;
}
