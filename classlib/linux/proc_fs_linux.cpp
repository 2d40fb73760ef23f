// Linux: whether a folder lies on procfs, through fstatfs.
#include <linux/magic.h>
#include <sys/vfs.h>

#include "classlib/posix/fileops_posix.h"

int FileOps::IsProcFs(int fd, bool& proc) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return -1;
  proc = fs.f_type == PROC_SUPER_MAGIC;
  return 0;
}
