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
  int error = 0;
  // Asked before the open: opening a folder fails on Windows as access denied, and
  // opening a device may already wait or act. A path that cannot be asked is left to
  // the open to judge.
  FileKind found = FileKind::unknown;
  if (files.PathKind(path, found, error)) {
    if (const auto what = Judge(kind, found); what != SmallFileOutcome::whole) return End(outcome, what);
  }
  FileOpenMode mode;
  mode.read = true;
  mode.inheritable = false;
  mode.share = kShareRead;
  mode.noTerminal = true;
  mode.noWait = kind != SmallFileKind::anyButTerminal;
  if (kind == SmallFileKind::fileOrPipe) mode.pipeWaitMs = kPipeWriterWaitMs;
  FileHandle file = kNoFile;
  if (!files.Open(path, mode, file, error)) {
    return End(outcome, IsMissingFileError(error) ? SmallFileOutcome::missing : SmallFileOutcome::cannotOpen, error);
  }
  // Closed on every way out.
  const OwnedFile owned(file);
  return ReadOpenSmallFile(file, limit, kind, bytes, outcome);
}

bool ReadOpenSmallFile(FileHandle file, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes,
                       SmallFileOutcome& outcome) {
  FileSystem& files = FileSystem::Current();
  int error = 0;
  FileKind found = FileKind::unknown;
  if (!files.Kind(file, found, error)) {
    if (kind == SmallFileKind::regularFile) return End(outcome, SmallFileOutcome::cannotAsk, error);
    found = FileKind::unknown;
  }
  if (const auto what = Judge(kind, found); what != SmallFileOutcome::whole) return End(outcome, what);
  std::uint64_t size = 0;
  if (found == FileKind::regular && files.Length(file, size, error) && size > limit) {
    return End(outcome, SmallFileOutcome::tooLarge);
  }
  std::uint64_t total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    // Never more than one byte past the limit.
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(sizeof buffer, limit + 1 - total));
    std::uint32_t n = 0;
    if (!files.Read(file, buffer, want, n, error)) {
      if (error == file_error::kEndOfPipe) return End(outcome, SmallFileOutcome::whole);
      return End(outcome, SmallFileOutcome::cannotRead, error);
    }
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
