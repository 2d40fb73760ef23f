// The reader's page: the browser's memory file system has no procfs.
#include "classlib/posix/fileops_posix.h"

int FileOps::IsProcFs(int, bool& proc) {
  proc = false;
  return 0;
}
