#pragma once

// Windows only. The Win32 file calls behind the file seam (file_system_win32.cpp),
// in standard types (the class library's Windows-like names and <windows.h> never meet in one source file).
// A file is named by its handle value as HandleToLong gives it: Windows keeps the
// significant bits of a handle in its low 32, so that value stands for the handle;
// -1 stands for INVALID_HANDLE_VALUE. Every call that can fail gives false and puts
// GetLastError's value in error.

#include <cstdint>
#include <string>

namespace win32 {

// The arguments of CreateFileW that CFile chooses between.
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kShareRead = 0x1;
inline constexpr std::uint32_t kShareWrite = 0x2;
inline constexpr std::uint32_t kShareDelete = 0x4;
inline constexpr std::uint32_t kCreateNew = 1;
inline constexpr std::uint32_t kCreateAlways = 2;
inline constexpr std::uint32_t kOpenExisting = 3;
inline constexpr std::uint32_t kOpenAlways = 4;
// SetFilePointerEx's origins.
inline constexpr std::uint32_t kFileBegin = 0;
inline constexpr std::uint32_t kFileCurrent = 1;
inline constexpr std::uint32_t kFileEnd = 2;
// Errors the callers tell apart.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorFilenameExcedRange = 206;
/// ERROR_DIRECTORY_NOT_SUPPORTED: what a target that names a folder is refused with.
inline constexpr std::uint32_t kErrorDirectoryNotSupported = 336;
inline constexpr std::uint32_t kErrorIoDevice = 1117;

/// CreateFileW with FILE_ATTRIBUTE_NORMAL, no template, and security attributes
/// without a descriptor whose handle is inheritable or not. Gives the file or -1.
int CreateFile(const std::u16string& path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
               bool inheritable, std::uint32_t& error);
bool ReadFile(int file, void* buffer, std::uint32_t count, std::uint32_t& done, std::uint32_t& error);
bool WriteFile(int file, const void* buffer, std::uint32_t count, std::uint32_t& done, std::uint32_t& error);
bool SetFilePointer(int file, std::int64_t distance, std::uint32_t origin, std::uint64_t& position,
                    std::uint32_t& error);
bool GetFileSize(int file, std::uint64_t& size, std::uint32_t& error);
bool FlushFileBuffers(int file, std::uint32_t& error);
bool CloseHandle(int file, std::uint32_t& error);

/// The process's standard input (GetStdHandle); -1 when it has none. Not to be
/// closed by the caller.
int StandardInput();
/// The process's standard output (GetStdHandle); -1 when it has none.
int StandardOutput();
/// True for a handle on a disk file (GetFileType), whose size means something.
bool IsDiskFile(int file);
/// True for a handle on a pipe (GetFileType), named or anonymous.
bool IsPipe(int file);
/// True for a handle on a console (GetConsoleMode succeeds on it).
bool IsConsole(int file);
/// ERROR_BROKEN_PIPE: a pipe whose writer has gone, which ends its data.
inline constexpr std::uint32_t kErrorBrokenPipe = 109;

/// GetFullPathNameW; the path itself when the call fails.
std::u16string FullPathName(const std::u16string& path);

/// What GetFileAttributesW tells of an existing path.
struct PathKind {
  bool exists = false;
  bool folder = false;
  bool readOnly = false;
};
PathKind QueryPath(const std::u16string& path, std::uint32_t& error);

/// ReplaceFileW(target, replacement, backup): the target keeps its attributes and
/// security and gets the replacement's contents; the old file is left as backup.
/// When the call fails after it had moved the old file aside, the old file is put
/// back at target, so that a failure always leaves the target as it was.
bool ReplaceFile(const std::u16string& target, const std::u16string& replacement, const std::u16string& backup,
                 std::uint32_t& error);
/// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
bool MoveFile(const std::u16string& from, const std::u16string& to, std::uint32_t& error);
bool DeleteFile(const std::u16string& path, std::uint32_t& error);

/// The causes of CFileException, by value (file_system_win32.cpp checks that they agree).
enum FileCause : int {
  kCauseNone = 0,
  kCauseGeneric = 1,
  kCauseFileNotFound = 2,
  kCauseBadPath = 3,
  kCauseTooManyOpenFiles = 4,
  kCauseAccessDenied = 5,
  kCauseInvalidFile = 6,
  kCauseRemoveCurrentDir = 7,
  kCauseDirectoryFull = 8,
  kCauseBadSeek = 9,
  kCauseHardIO = 10,
  kCauseSharingViolation = 11,
  kCauseLockViolation = 12,
  kCauseDiskFull = 13,
  kCauseEndOfFile = 14,
};

/// The system's description of a GetLastError value (FormatMessageW), without the
/// trailing line end; for the errors this side reports itself Windows' own text where
/// the system has none (Wine lacks some), else "error N".
std::u16string ErrorText(std::uint32_t error);

/// The CFileException cause a GetLastError value maps to.
FileCause FileErrorCause(std::uint32_t error);

}  // namespace win32
