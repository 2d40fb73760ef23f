// POSIX side of the file seam, over FileOps: opening, reading, writing and closing a
// file, a FIFO's wait for its writer, and the texts of the errors. The replacing
// write (FileSystem::CreateTemporary and Commit) is each system's own.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "classlib/cstring.h"
#include "classlib/exceptions.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/posix/file_system_posix.h"
#include "classlib/posix/fileops_posix.h"
#include "classlib/small_file.h"

using namespace posix_files;

namespace file_error {
const int kNameTooLong = ENAMETOOLONG;
const int kInvalidHandle = EBADF;
const int kDiskFull = ENOSPC;
const int kIo = EIO;
const int kAccessDenied = EACCES;
const int kEndOfPipe = -1;  // a POSIX read ends a pipe with 0 bytes
}  // namespace file_error

FileHandle StandardInputFile() { return STDIN_FILENO; }

FileHandle StandardOutputFile() { return STDOUT_FILENO; }

bool BackslashSeparatesFolders() { return false; }

bool IsMissingFileError(int error) { return error == ENOENT; }

std::u16string FileSystemPath(const std::filesystem::path& path) { return DecodeFileName(path.native()).str(); }

namespace {
// The reasons of the replacing write's target that no errno value names (below).
const char* TargetReason(int error);
}  // namespace

int FileErrorCause(int error) { return TargetReason(error) ? CFileException::accessDenied : CFileException::ErrnoToCause(error); }

std::string FileErrorText(int error) {
  const char* reason = TargetReason(error);
  return reason ? reason : std::strerror(error);
}

std::u16string FullFilePath(const std::u16string& path) {
  if (path.empty() || path[0] == u'/') return path;
  char cwd[PATH_MAX];
  // Removed, longer than PATH_MAX or outside this process's root: the path stays
  // relative, and the seam takes it from the working folder.
  if (!::getcwd(cwd, sizeof cwd)) return path;
  // The folder's bytes, each one outside UTF-8 kept, so the path names that folder.
  std::u16string full = DecodeFileName(cwd).str();
  if (full.empty() || full.back() != u'/') full += u'/';
  return full + path;
}

namespace {

int Fd(FileHandle file) { return static_cast<int>(file); }

FileKind KindOf(const struct stat& st, int fd) {
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::folder;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FileKind::pipe;
  if (S_ISCHR(st.st_mode) && fd >= 0 && ::isatty(fd)) return FileKind::terminal;
  return FileKind::device;
}

const std::string kNoWriterText =
    "no program wrote to the FIFO within " + std::to_string(kPipeWriterWaitMs / 1000) + " seconds";

const char* TargetReason(int error) {
  switch (error) {
    case kFifoTarget: return "it is a FIFO, not a regular file";
    case kDeviceTarget: return "it is a device, not a regular file";
    case kImmutableTarget: return "the file is immutable (chattr +i)";
    case kAppendOnlyTarget: return "the file may only be appended to (chattr +a)";
    case kChangedMeanwhile: return "the path changed while it was being opened";
    case kNoWriter: return kNoWriterText.c_str();
    case kNoWorkingFolder: return "the working folder no longer exists";
    default: return nullptr;
  }
}

// A FIFO opened without waiting: waits at most ms for its writer's first bytes (or
// its end), then reads as usual. Anything else is left as opened.
Result<void> WaitForWriter(int fd, std::uint32_t ms) {
  struct stat st {};
  if (FileOps::Current().Fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return {};
  pollfd ready{fd, POLLIN, 0};
  int n;
  while ((n = ::poll(&ready, 1, static_cast<int>(ms))) < 0 && errno == EINTR) {
  }
  if (n == 0) return Error(kNoWriter);
  if (n < 0) return Errno();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Errno();
  return {};
}

}  // namespace

Result<FileHandle> FileSystem::Open(const std::u16string& path, const FileOpenMode& mode) {
  int flags = mode.read && mode.write ? O_RDWR : mode.write ? O_WRONLY : O_RDONLY;
  if (mode.create) flags |= O_CREAT | (mode.truncate ? O_TRUNC : 0);
  if (!mode.inheritable) flags |= O_CLOEXEC;
  if (mode.noWait) flags |= O_NONBLOCK;
  if (mode.noTerminal) flags |= O_NOCTTY;
  const int fd = FileOps::Current().Open(Native(path).c_str(), flags, 0666);
  if (fd < 0) return Errno();
  if (mode.noWait && mode.pipeWaitMs > 0) {
    const Result<void> waited = WaitForWriter(fd, mode.pipeWaitMs);
    if (!waited) {
      FileOps::Current().Close(fd);
      return Fail(waited.error());
    }
  }
  return FileHandle{fd};
}

Result<std::uint32_t> FileSystem::Read(FileHandle file, void* buffer, std::uint32_t count) {
  for (;;) {
    const ssize_t n = FileOps::Current().Read(Fd(file), buffer, count);
    if (n >= 0) return static_cast<std::uint32_t>(n);
    if (errno != EINTR) return Errno();
  }
}

Result<std::uint32_t> FileSystem::Write(FileHandle file, const void* buffer, std::uint32_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = FileOps::Current().Write(Fd(file), in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return done;
}

Result<std::uint64_t> FileSystem::Seek(FileHandle file, std::int64_t offset, FileOrigin origin) {
  const int whence = origin == FileOrigin::begin ? SEEK_SET : origin == FileOrigin::current ? SEEK_CUR : SEEK_END;
  const off_t pos = FileOps::Current().Seek(Fd(file), static_cast<off_t>(offset), whence);
  if (pos < 0) return Errno();
  return static_cast<std::uint64_t>(pos);
}

Result<std::uint64_t> FileSystem::Length(FileHandle file) {
  struct stat st {};
  // Whatever fstat says, a descriptor whose size cannot be had is no usable file.
  if (FileOps::Current().Fstat(Fd(file), &st) != 0) return Error(EBADF);
  return static_cast<std::uint64_t>(st.st_size);
}

Result<FileKind> FileSystem::Kind(FileHandle file) {
  struct stat st {};
  if (FileOps::Current().Fstat(Fd(file), &st) != 0) return Errno();
  return KindOf(st, Fd(file));
}

Result<FileKind> FileSystem::PathKind(const std::u16string& path) {
  struct stat st {};
  if (FileOps::Current().Stat(Native(path).c_str(), &st) != 0) return Errno();
  // A terminal is told from other devices only once it is open.
  return KindOf(st, -1);
}

Result<void> FileSystem::Flush(FileHandle file) {
  if (FileOps::Current().Fsync(Fd(file)) != 0) return Errno();
  return {};
}

Result<void> FileSystem::Close(FileHandle file) {
  if (FileOps::Current().Close(Fd(file)) != 0) return Errno();
  return {};
}

Result<void> FileSystem::Remove(const std::string& path) {
  if (FileOps::Current().Unlink(path.c_str()) != 0) return Errno();
  return {};
}
