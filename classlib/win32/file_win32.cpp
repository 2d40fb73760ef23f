// Windows: the Win32 file calls behind the file seam, and the one mapping of their errors.
#include "classlib/win32/file_win32.h"

#include <windows.h>
// The names of this file's functions, free of the macros that pick the W calls.
#undef CreateFile
#undef DeleteFile
#undef MoveFile
#undef ReplaceFile

#include <string>

namespace win32 {

static_assert(kGenericRead == GENERIC_READ && kGenericWrite == GENERIC_WRITE);
static_assert(kShareRead == FILE_SHARE_READ && kShareWrite == FILE_SHARE_WRITE && kShareDelete == FILE_SHARE_DELETE);
static_assert(kCreateNew == CREATE_NEW && kCreateAlways == CREATE_ALWAYS && kOpenExisting == OPEN_EXISTING &&
              kOpenAlways == OPEN_ALWAYS);
static_assert(kFileBegin == FILE_BEGIN && kFileCurrent == FILE_CURRENT && kFileEnd == FILE_END);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND && kErrorPathNotFound == ERROR_PATH_NOT_FOUND && kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kErrorFileExists == ERROR_FILE_EXISTS && kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE &&
              kErrorBrokenPipe == ERROR_BROKEN_PIPE && kErrorInvalidHandle == ERROR_INVALID_HANDLE &&
              kErrorHandleDiskFull == ERROR_HANDLE_DISK_FULL && kErrorIoDevice == ERROR_IO_DEVICE &&
              kErrorSharingViolation == ERROR_SHARING_VIOLATION && kErrorInvalidName == ERROR_INVALID_NAME);

namespace {

HANDLE ToHandle(int file) { return LongToHandle(file); }
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

bool Done(BOOL ok, std::uint32_t& error) {
  if (ok) return true;
  error = ::GetLastError();
  return false;
}

}  // namespace

int CreateFile(const std::u16string& path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
               bool inheritable, std::uint32_t& error) {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = inheritable ? TRUE : FALSE;
  HANDLE file = ::CreateFileW(Wide(path), access, share, &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
    return -1;
  }
  return HandleToLong(file);
}

bool ReadFile(int file, void* buffer, std::uint32_t count, std::uint32_t& done, std::uint32_t& error) {
  DWORD n = 0;
  const bool ok = Done(::ReadFile(ToHandle(file), buffer, count, &n, nullptr), error);
  done = n;
  return ok;
}

bool WriteFile(int file, const void* buffer, std::uint32_t count, std::uint32_t& done, std::uint32_t& error) {
  DWORD n = 0;
  const bool ok = Done(::WriteFile(ToHandle(file), buffer, count, &n, nullptr), error);
  done = n;
  return ok;
}

bool SetFilePointer(int file, std::int64_t distance, std::uint32_t origin, std::uint64_t& position,
                    std::uint32_t& error) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER now{};
  if (!Done(::SetFilePointerEx(ToHandle(file), move, &now, origin), error)) return false;
  position = static_cast<std::uint64_t>(now.QuadPart);
  return true;
}

bool GetFileSize(int file, std::uint64_t& size, std::uint32_t& error) {
  LARGE_INTEGER length{};
  if (!Done(::GetFileSizeEx(ToHandle(file), &length), error)) return false;
  size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

bool FlushFileBuffers(int file, std::uint32_t& error) { return Done(::FlushFileBuffers(ToHandle(file)), error); }

bool CloseHandle(int file, std::uint32_t& error) { return Done(::CloseHandle(ToHandle(file)), error); }

int StandardInput() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  return in == INVALID_HANDLE_VALUE || in == nullptr ? -1 : HandleToLong(in);
}

int StandardOutput() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return out == INVALID_HANDLE_VALUE || out == nullptr ? -1 : HandleToLong(out);
}

bool IsDiskFile(int file) { return ::GetFileType(ToHandle(file)) == FILE_TYPE_DISK; }

bool IsPipe(int file) { return ::GetFileType(ToHandle(file)) == FILE_TYPE_PIPE; }

bool IsConsole(int file) {
  DWORD mode = 0;
  return ::GetConsoleMode(ToHandle(file), &mode) != 0;
}

std::u16string FullPathName(const std::u16string& path) {
  std::u16string full(MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = ::GetFullPathNameW(Wide(path), static_cast<DWORD>(full.size()),
                                       reinterpret_cast<wchar_t*>(full.data()), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.assign(n, u'\0');  // n is the size the full form needs, with its terminator
  }
  return path;
}

PathKind QueryPath(const std::u16string& path, std::uint32_t& error) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = ::GetLastError();
    return {};
  }
  return {true, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, (attributes & FILE_ATTRIBUTE_READONLY) != 0};
}

bool ReplaceFile(const std::u16string& target, const std::u16string& replacement, const std::u16string& backup,
                 std::uint32_t& error) {
  // The backup is named by the caller: without one the call makes a temporary name
  // of its own, which some implementations leave behind when the replace fails.
  if (Done(::ReplaceFileW(Wide(target), Wide(replacement), Wide(backup), 0, nullptr, nullptr), error)) return true;
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    ::MoveFileExW(Wide(backup), Wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  return false;
}

bool MoveFile(const std::u16string& from, const std::u16string& to, std::uint32_t& error) {
  return Done(::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), error);
}

bool DeleteFile(const std::u16string& path, std::uint32_t& error) { return Done(::DeleteFileW(Wide(path)), error); }

std::u16string ErrorText(std::uint32_t error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string out = n && text ? std::u16string(reinterpret_cast<const char16_t*>(text), n) : std::u16string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r' || out.back() == u' ')) out.pop_back();
  if (out.empty() && error == kErrorDirectoryNotSupported) out = u"An operation is not supported on a directory.";
  if (out.empty()) {
    const std::string number = "error " + std::to_string(error);
    out.assign(number.begin(), number.end());
  }
  return out;
}

FileCause FileErrorCause(std::uint32_t error) {
  switch (error) {
    case NO_ERROR: return kCauseNone;
    case ERROR_FILE_NOT_FOUND: return kCauseFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH: return kCauseBadPath;
    case ERROR_TOO_MANY_OPEN_FILES: return kCauseTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE: return kCauseAccessDenied;
    case ERROR_INVALID_HANDLE: return kCauseInvalidFile;
    case ERROR_CURRENT_DIRECTORY: return kCauseRemoveCurrentDir;
    case ERROR_NO_MORE_FILES: return kCauseDirectoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return kCauseBadSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return kCauseHardIO;
    case ERROR_SHARING_VIOLATION: return kCauseSharingViolation;
    case ERROR_LOCK_VIOLATION: return kCauseLockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kCauseDiskFull;
    case ERROR_HANDLE_EOF: return kCauseEndOfFile;
    default: return kCauseGeneric;
  }
}

}  // namespace win32
