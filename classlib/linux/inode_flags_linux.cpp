// Linux: the inode flags a write must know, through FS_IOC_GETFLAGS.
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "classlib/posix/fileops_posix.h"

int FileOps::GetInodeFlags(int fd, unsigned& flags) {
  int value = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &value) != 0) return -1;
  flags = 0;
  if (value & FS_IMMUTABLE_FL) flags |= kInodeImmutable;
  if (value & FS_APPEND_FL) flags |= kInodeAppendOnly;
  return 0;
}
