// Windows side of the file seam, over the Win32 calls of file_win32.h; paths in
// UTF-16 throughout.
#include <algorithm>
#include <cstring>
#include <random>

#include "classlib/cstring.h"
#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/win32/file_win32.h"
#include "classlib/types.h"

namespace {
constexpr bool Same(win32::FileCause cause, CFileException::Cause own) {
  return static_cast<int>(cause) == static_cast<int>(own);
}
}  // namespace
static_assert(Same(win32::kCauseGeneric, CFileException::genericException) &&
              Same(win32::kCauseFileNotFound, CFileException::fileNotFound) &&
              Same(win32::kCauseBadPath, CFileException::badPath) &&
              Same(win32::kCauseTooManyOpenFiles, CFileException::tooManyOpenFiles) &&
              Same(win32::kCauseAccessDenied, CFileException::accessDenied) &&
              Same(win32::kCauseInvalidFile, CFileException::invalidFile) &&
              Same(win32::kCauseRemoveCurrentDir, CFileException::removeCurrentDir) &&
              Same(win32::kCauseDirectoryFull, CFileException::directoryFull) &&
              Same(win32::kCauseBadSeek, CFileException::badSeek) &&
              Same(win32::kCauseHardIO, CFileException::hardIO) &&
              Same(win32::kCauseSharingViolation, CFileException::sharingViolation) &&
              Same(win32::kCauseLockViolation, CFileException::lockViolation) &&
              Same(win32::kCauseDiskFull, CFileException::diskFull) &&
              Same(win32::kCauseEndOfFile, CFileException::endOfFile));

namespace file_error {
const int kNameTooLong = static_cast<int>(win32::kErrorFilenameExcedRange);
const int kInvalidHandle = static_cast<int>(win32::kErrorInvalidHandle);
const int kDiskFull = static_cast<int>(win32::kErrorHandleDiskFull);
const int kIo = static_cast<int>(win32::kErrorIoDevice);
const int kAccessDenied = static_cast<int>(win32::kErrorAccessDenied);
const int kEndOfPipe = static_cast<int>(win32::kErrorBrokenPipe);
}  // namespace file_error

FileHandle StandardInputFile() {
  const int in = win32::StandardInput();
  return in == -1 ? kNoFile : in;
}

bool BackslashSeparatesFolders() { return true; }

FileHandle StandardOutputFile() {
  const int out = win32::StandardOutput();
  return out == -1 ? kNoFile : out;
}

std::u16string FileSystemPath(const std::filesystem::path& path) { return path.u16string(); }

bool IsMissingFileError(int error) {
  return error == static_cast<int>(win32::kErrorFileNotFound) || error == static_cast<int>(win32::kErrorPathNotFound);
}

int FileErrorCause(int error) { return win32::FileErrorCause(static_cast<std::uint32_t>(error)); }

std::string FileErrorText(int error) { return CString(win32::ErrorText(static_cast<std::uint32_t>(error))).ToUtf8(); }

namespace {

// A path in the \\?\ form goes to the file system as it is: Windows neither completes
// nor normalises it, and only the backslash separates its parts.
bool IsVerbatim(const std::u16string& path) { return path.starts_with(u"\\\\?\\"); }

}  // namespace

std::u16string FullFilePath(const std::u16string& path) {
  return path.empty() || IsVerbatim(path) ? path : win32::FullPathName(path);
}

namespace {

// The seam's handle holds the 32-bit value the Win32 half names a file by.
int Handle(FileHandle file) { return static_cast<int>(file); }

Failed<SystemError> Error(std::uint32_t code, int cause = 0) { return Fail(SystemError{static_cast<int>(code), cause}); }

// A replacement's names are UTF-16, kept in the seam's byte strings unit by unit.
std::string PackUnits(const std::u16string& units) {
  std::string bytes(units.size() * sizeof(char16_t), '\0');
  std::memcpy(bytes.data(), units.data(), bytes.size());
  return bytes;
}
std::u16string UnpackUnits(const std::string& bytes) {
  std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  return units;
}

}  // namespace

Result<FileHandle> FileSystem::Open(const std::u16string& path, const FileOpenMode& mode) {
  const std::uint32_t access = (mode.read ? win32::kGenericRead : 0) | (mode.write ? win32::kGenericWrite : 0);
  const std::uint32_t share = ((mode.share & kShareRead) ? win32::kShareRead : 0) |
                              ((mode.share & kShareWrite) ? win32::kShareWrite : 0);
  std::uint32_t disposition = win32::kOpenExisting;
  if (mode.create) disposition = mode.truncate ? win32::kCreateAlways : win32::kOpenAlways;
  std::uint32_t err = 0;
  const int opened = win32::CreateFile(path, access, share, disposition, mode.inheritable, err);
  if (opened == -1) return Error(err);
  return FileHandle{opened};
}

Result<std::uint32_t> FileSystem::Read(FileHandle file, void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  std::uint32_t err = 0;
  if (!win32::ReadFile(Handle(file), buffer, count, done, err)) return Error(err);
  return done;
}

Result<std::uint32_t> FileSystem::Write(FileHandle file, const void* buffer, std::uint32_t count) {
  // A write to a disk file that completes short has run out of room.
  std::uint32_t done = 0;
  std::uint32_t err = 0;
  if (!win32::WriteFile(Handle(file), buffer, count, done, err)) return Error(err);
  return done;
}

Result<std::uint64_t> FileSystem::Seek(FileHandle file, std::int64_t offset, FileOrigin origin) {
  const std::uint32_t from = origin == FileOrigin::begin     ? win32::kFileBegin
                             : origin == FileOrigin::current ? win32::kFileCurrent
                                                             : win32::kFileEnd;
  std::uint64_t position = 0;
  std::uint32_t err = 0;
  if (!win32::SetFilePointer(Handle(file), offset, from, position, err)) return Error(err);
  return position;
}

Result<std::uint64_t> FileSystem::Length(FileHandle file) {
  std::uint64_t size = 0;
  std::uint32_t err = 0;
  if (!win32::GetFileSize(Handle(file), size, err)) return Error(err);
  return size;
}

Result<FileKind> FileSystem::Kind(FileHandle file) {
  const int handle = Handle(file);
  if (win32::IsDiskFile(handle)) return FileKind::regular;
  if (win32::IsPipe(handle)) return FileKind::pipe;
  return win32::IsConsole(handle) ? FileKind::terminal : FileKind::device;
}

Result<FileKind> FileSystem::PathKind(const std::u16string& path) {
  std::uint32_t err = 0;
  const win32::PathKind found = win32::QueryPath(path, err);
  if (!found.exists) return Error(err);
  return found.folder ? FileKind::folder : FileKind::unknown;
}

Result<void> FileSystem::Flush(FileHandle file) {
  std::uint32_t err = 0;
  if (!win32::FlushFileBuffers(Handle(file), err)) return Error(err);
  return {};
}

Result<void> FileSystem::Close(FileHandle file) {
  std::uint32_t err = 0;
  if (!win32::CloseHandle(Handle(file), err)) return Error(err);
  return {};
}

namespace {

// The \\?\ form of a full folder path, which no MAX_PATH limits: a temporary name beside
// a target of 258 or 259 characters is longer than that.
std::u16string VerbatimFolder(const std::u16string& folder) {
  if (IsVerbatim(folder) || folder.starts_with(u"\\\\.\\")) return folder;
  if (folder.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + folder.substr(2);
  return u"\\\\?\\" + folder;
}

// Opens the existing target for writing with no sharing at all and lets it go again:
// this fails while any other program has it open, whatever that one shares.
bool NobodyElseHolds(const std::u16string& target, std::uint32_t& err) {
  const int file = win32::CreateFile(target, win32::kGenericWrite, 0, win32::kOpenExisting, false, err);
  if (file == -1) return false;
  std::uint32_t ignored = 0;
  win32::CloseHandle(file, ignored);
  return true;
}

}  // namespace

Result<FileReplacement> FileSystem::CreateTemporary(const std::u16string& target) {
  const auto separator = IsVerbatim(target) ? target.find_last_of(u'\\') : target.find_last_of(u"\\/");
  if (separator == std::u16string::npos) return Error(win32::kErrorInvalidName);
  if (separator + 1 == target.size()) {
    // "sub\" or the drive "C:": a folder by its form, whether or not it exists.
    return Error(win32::kErrorDirectoryNotSupported, CFileException::badPath);
  }
  const std::u16string folder = target.substr(0, separator + 1);
  // An existing target must be a file that may be written: the replace would
  // otherwise overwrite a file that a plain open would have refused. A target that is
  // neither there nor simply missing (a bad name, a missing folder) fails as its own
  // open would.
  std::uint32_t err = 0;
  const win32::PathKind kind = win32::QueryPath(target, err);
  if (!kind.exists && err != win32::kErrorFileNotFound) return Error(err);
  if (kind.folder) return Error(win32::kErrorDirectoryNotSupported, CFileException::accessDenied);
  if (kind.readOnly) return Error(win32::kErrorAccessDenied);
  // A target that another program has open, whatever it shares, fails here, before
  // anything is written. Then it is held open for writing until the replace, so that
  // nobody writes it meanwhile; readers may still see the old contents.
  int held = -1;
  if (kind.exists) {
    if (!NobodyElseHolds(target, err)) return Error(err);
    held = win32::CreateFile(target, win32::kGenericWrite, win32::kShareRead, win32::kOpenExisting, false, err);
    if (held == -1) return Error(err);
  }
  const auto release = [&held] {
    std::uint32_t ignored = 0;
    if (held != -1) win32::CloseHandle(held, ignored);
    held = -1;
  };
  FileReplacement replacement;
  replacement.target = PackUnits(target);
  // A short name beside the target, so that the temporary path is at most a few
  // characters longer than the folder, in the \\?\ form where that is too long.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char16_t suffix[13];
    const auto value = static_cast<unsigned>(random());
    for (int i = 0; i < 8; ++i) suffix[i] = u"0123456789abcdef"[(value >> (28 - 4 * i)) & 0xF];
    std::copy_n(u".tmp", 5, suffix + 8);
    std::u16string temp = folder + u"~tlv" + suffix;
    if (temp.size() >= static_cast<size_t>(MAX_PATH)) temp = VerbatimFolder(folder) + u"~tlv" + suffix;
    const int file = win32::CreateFile(temp, win32::kGenericWrite, 0, win32::kCreateNew, false, err);
    if (file != -1) {
      replacement.file = file;
      replacement.temporary = PackUnits(temp);
      if (held != -1) replacement.held = held;
      return replacement;
    }
    if (err == win32::kErrorFileExists) continue;
    release();
    // A folder that takes no new file still lets an existing file that may be written
    // be written where it lies, as the plain open would write it: no sharing at all.
    if (kind.exists && err == win32::kErrorAccessDenied) {
      const int in = win32::CreateFile(target, win32::kGenericWrite, 0, win32::kCreateAlways, false, err);
      if (in == -1) return Error(err);
      replacement.file = in;
      return replacement;
    }
    return Error(err);
  }
  release();
  return Error(win32::kErrorFileExists);
}

Result<void> FileSystem::Commit(const FileReplacement& replacement) {
  if (replacement.temporary.empty()) return {};
  const std::u16string temp = UnpackUnits(replacement.temporary);
  const std::u16string target = UnpackUnits(replacement.target);
  std::uint32_t err = 0;
  // ReplaceFileW keeps the old file's attributes and security; a new file is moved
  // into place, the move written through before it returns.
  if (win32::QueryPath(target, err).exists) {
    // Once more, now that the hold is let go: a file another program opened meanwhile
    // is not replaced under it.
    if (!NobodyElseHolds(target, err)) return Error(err);
    const std::u16string backup = temp.substr(0, temp.size() - 4) + u".old";
    if (!win32::ReplaceFile(target, temp, backup, err)) return Error(err);
    win32::DeleteFile(backup, err);
    return {};
  }
  if (!win32::MoveFile(temp, target, err)) return Error(err);
  return {};
}

Result<void> FileSystem::Remove(const std::string& path) {
  std::uint32_t err = 0;
  if (!win32::DeleteFile(UnpackUnits(path), err)) return Error(err);
  return {};
}
