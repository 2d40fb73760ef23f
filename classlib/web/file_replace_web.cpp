// The reader's page: it reads requests and writes no file, so it has no replacing
// write; one asked for is refused as unsupported, before anything is made.
#include <cerrno>

#include "classlib/file_system.h"
#include "classlib/posix/file_system_posix.h"

using namespace posix_files;

Result<FileReplacement> FileSystem::CreateTemporary(const std::u16string&) { return Error(ENOTSUP); }

Result<void> FileSystem::Commit(const FileReplacement&) { return Error(ENOTSUP); }
