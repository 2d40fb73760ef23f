// The reader's page has no file system, and so no procfs.
#include "classlib/posix/fileops_posix.h"

int FileOps::IsProcFs(int, bool& proc) {
  proc = false;
  return 0;
}
