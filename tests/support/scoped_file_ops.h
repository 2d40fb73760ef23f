#pragma once

// The guard for the POSIX file operations (Linux builds only).

#include "classlib/posix/fileops_posix.h"
#include "tests/support/scoped_seams.h"

namespace testsupport {

/// The file operations every CFile makes; null stands for the real ones.
using ScopedFileOps = ScopedSeam<FileOps*, &FileOps::Install>;

}  // namespace testsupport
