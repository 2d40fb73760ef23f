#include "classlib/small_file.h"

#include <algorithm>
#include <optional>

#include "classlib/exceptions.h"

namespace {

using What = SmallFileError::What;

Failed<SmallFileError> Refused(What what, int error = 0) { return Fail(SmallFileError{what, error}); }

// Why a file of kind found is refused where kind is wanted; nothing where it will do.
std::optional<What> Judge(SmallFileKind kind, FileKind found) {
  if (found == FileKind::folder) return SmallFileError::folder;
  switch (kind) {
    case SmallFileKind::regularFile:
      if (found == FileKind::regular || found == FileKind::unknown) return std::nullopt;
      return SmallFileError::notRegular;
    case SmallFileKind::fileOrPipe:
      if (found == FileKind::terminal || found == FileKind::device) return SmallFileError::device;
      return std::nullopt;
    case SmallFileKind::anyButTerminal:
      if (found == FileKind::terminal) return SmallFileError::terminal;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

SmallFileRead ReadSmallFile(const std::u16string& path, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes) {
  FileSystem& files = FileSystem::Current();
  // Asked before the open: opening a folder fails on Windows as access denied, and
  // opening a device may already wait or act. A path that cannot be asked is left to
  // the open to judge.
  if (const Result<FileKind> found = files.PathKind(path)) {
    if (const auto refused = Judge(kind, *found)) return Refused(*refused);
  }
  FileOpenMode mode;
  mode.read = true;
  mode.inheritable = false;
  mode.share = kShareRead;
  mode.noTerminal = true;
  mode.noWait = kind != SmallFileKind::anyButTerminal;
  if (kind == SmallFileKind::fileOrPipe) mode.pipeWaitMs = kPipeWriterWaitMs;
  const Result<FileHandle> file = files.Open(path, mode);
  if (!file) {
    const int error = file.error().code;
    return Refused(IsMissingFileError(error) ? SmallFileError::missing : SmallFileError::cannotOpen, error);
  }
  // Closed on every way out.
  const OwnedFile owned(*file);
  return ReadOpenSmallFile(*file, limit, kind, bytes);
}

SmallFileRead ReadOpenSmallFile(FileHandle file, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes) {
  FileSystem& files = FileSystem::Current();
  const Result<FileKind> asked = files.Kind(file);
  if (!asked && kind == SmallFileKind::regularFile) return Refused(SmallFileError::cannotAsk, asked.error().code);
  const FileKind found = asked.value_or(FileKind::unknown);
  if (const auto refused = Judge(kind, found)) return Refused(*refused);
  if (found == FileKind::regular) {
    if (const Result<std::uint64_t> size = files.Length(file); size && *size > limit) {
      return Refused(SmallFileError::tooLarge);
    }
  }
  std::uint64_t total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    // Never more than one byte past the limit.
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof buffer, limit + 1 - total));
    const Result<std::uint32_t> read = files.Read(file, buffer, want);
    if (!read) {
      const int error = read.error().code;
      if (error == file_error::kEndOfPipe) return {};
      return Refused(SmallFileError::cannotRead, error);
    }
    const std::uint32_t n = *read;
    if (n == 0) return {};
    total += n;
    if (total > limit) return Refused(SmallFileError::tooLarge);
    try {
      bytes.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      return Refused(SmallFileError::outOfMemory);
    }
  }
}
