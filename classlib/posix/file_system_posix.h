// POSIX: what the file seam's POSIX calls (file_system_posix.cpp) and a system's
// replacing write (such as linux/file_replace_linux.cpp) share.
#pragma once

#include <cerrno>
#include <string>

#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/result.h"

namespace posix_files {

// Reasons the error number alone would not give, for the replacing write's target.
// Negative, so that no errno value is one of them.
constexpr int kFifoTarget = -1001;
constexpr int kDeviceTarget = -1002;
constexpr int kImmutableTarget = -1003;
constexpr int kAppendOnlyTarget = -1004;
constexpr int kChangedMeanwhile = -1005;
constexpr int kNoWriter = -1006;
constexpr int kNoWorkingFolder = -1007;

// A path's bytes: each byte a file name held outside UTF-8 is back where
// DecodeFileName put it aside.
inline std::string Native(const std::u16string& path) { return EncodeFileName(path); }

// The failure of the call that has just set errno.
inline Failed<SystemError> Errno() { return Fail(SystemError{errno}); }

inline Failed<SystemError> Error(int code, int cause = 0) { return Fail(SystemError{code, cause}); }

}  // namespace posix_files
