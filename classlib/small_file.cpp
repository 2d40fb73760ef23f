#include "classlib/small_file.h"

#include <algorithm>

#include "classlib/exceptions.h"

namespace {

bool End(SmallFileOutcome& outcome, SmallFileOutcome::What what, int error = 0) {
  outcome.what = what;
  outcome.error = error;
  return what == SmallFileOutcome::whole;
}

// The outcome refusing a file of kind found where kind is wanted; read when it will do.
SmallFileOutcome::What Judge(SmallFileKind kind, FileKind found) {
  if (found == FileKind::folder) return SmallFileOutcome::folder;
  switch (kind) {
    case SmallFileKind::regularFile:
      return found == FileKind::regular || found == FileKind::unknown ? SmallFileOutcome::whole
                                                                       : SmallFileOutcome::notRegular;
    case SmallFileKind::fileOrPipe:
      return found == FileKind::terminal || found == FileKind::device ? SmallFileOutcome::device
                                                                       : SmallFileOutcome::whole;
    case SmallFileKind::anyButTerminal:
      return found == FileKind::terminal ? SmallFileOutcome::terminal : SmallFileOutcome::whole;
  }
  return SmallFileOutcome::whole;
}

}  // namespace

bool ReadSmallFile(const std::u16string& path, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes,
                   SmallFileOutcome& outcome) {
  FileSystem& files = FileSystem::Current();
  // Asked before the open: opening a folder fails on Windows as access denied, and
  // opening a device may already wait or act. A path that cannot be asked is left to
  // the open to judge.
  if (const Result<FileKind> found = files.PathKind(path)) {
    if (const auto what = Judge(kind, *found); what != SmallFileOutcome::whole) return End(outcome, what);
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
    const int error = file.failure().code;
    return End(outcome, IsMissingFileError(error) ? SmallFileOutcome::missing : SmallFileOutcome::cannotOpen, error);
  }
  // Closed on every way out.
  const OwnedFile owned(*file);
  return ReadOpenSmallFile(*file, limit, kind, bytes, outcome);
}

bool ReadOpenSmallFile(FileHandle file, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes,
                       SmallFileOutcome& outcome) {
  FileSystem& files = FileSystem::Current();
  const Result<FileKind> asked = files.Kind(file);
  if (!asked && kind == SmallFileKind::regularFile) return End(outcome, SmallFileOutcome::cannotAsk, asked.failure().code);
  const FileKind found = asked.value_or(FileKind::unknown);
  if (const auto what = Judge(kind, found); what != SmallFileOutcome::whole) return End(outcome, what);
  if (found == FileKind::regular) {
    if (const Result<std::uint64_t> size = files.Length(file); size && *size > limit) {
      return End(outcome, SmallFileOutcome::tooLarge);
    }
  }
  std::uint64_t total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    // Never more than one byte past the limit.
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof buffer, limit + 1 - total));
    const Result<std::uint32_t> read = files.Read(file, buffer, want);
    if (!read) {
      const int error = read.failure().code;
      if (error == file_error::kEndOfPipe) return End(outcome, SmallFileOutcome::whole);
      return End(outcome, SmallFileOutcome::cannotRead, error);
    }
    const std::uint32_t n = *read;
    if (n == 0) return End(outcome, SmallFileOutcome::whole);
    total += n;
    if (total > limit) return End(outcome, SmallFileOutcome::tooLarge);
    try {
      bytes.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      return End(outcome, SmallFileOutcome::outOfMemory);
    }
  }
}
