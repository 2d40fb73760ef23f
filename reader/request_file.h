#pragma once

// Reading a request file whole: a named file, or standard input.

#include <string>

#include "classlib/cmemfile.h"
#include "classlib/result.h"
#include "classlib/small_file.h"

/// The most bytes a request file may hold, far above the largest request the request
/// tool writes; larger files and endless inputs are refused.
constexpr unsigned long long kMaxRequestBytes = 16ull * 1024 * 1024;

/// Why a request gave no record: one line naming the file, as the reader says it.
struct RequestError {
  std::string message;
  /// Where message says that the file is no request of this key: the archive's own
  /// words for the load that failed (or for the bytes left over); else empty.
  std::string archiveCause = {};
};

/// A request read or loaded, or why not.
using RequestResult = Result<void, RequestError>;

/// How messages name the file given as path: "-" is "standard input".
std::string RequestName(const std::string& path);

/// Reads the whole file at path ("-": standard input) into file, from its current
/// position, through the file seam (ReadSmallFile). Done when every byte was read.
/// Otherwise fails with the reason naming the file: it cannot be opened, is a
/// folder, is a device (by name every device, a terminal among them; as standard
/// input a terminal), cannot be read, is too large for memory, or holds more than
/// kMaxRequestBytes; the read stops at the first byte past that limit, so an endless
/// input ends at once. Regular files and pipes, named or not, are read. On POSIX the
/// path is the bytes given; each byte outside UTF-8 reaches the system as it is.
RequestResult ReadRequestFile(const std::string& path, CMemFile& file);

/// The reason ReadRequestFile gives for a read of the file named name that ended in
/// outcome.
std::string ReadFailureReason(const std::string& name, const SmallFileError& outcome);

/// "<name> is larger than 16 MiB, the most a request file may hold".
std::string TooLargeRequestReason(const std::string& name);
