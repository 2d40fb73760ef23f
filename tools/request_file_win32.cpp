// Windows: the reader's file reading over the file seam (POSIX: request_file_posix.cpp).
#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/file_win32.h"
#include "tools/request_reader.h"

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  const std::string name = RequestName(path);
  const bool standardInput = path == "-";
  const std::u16string wide = CString::FromUtf8(path).str();
  std::uint32_t queryError = 0;
  // Opening a folder as a file is refused with "access denied"; ask first, so the
  // reason says what the path is.
  if (!standardInput && win32::QueryPath(wide, queryError).folder) {
    reason = name + " is a folder, not a request file";
    return false;
  }
  // Others may go on reading the file meanwhile, but not change it.
  FileOpenMode mode;
  mode.read = true;
  mode.inheritable = false;
  mode.share = kShareRead;
  FileHandle in = kNoFile;
  int error = 0;
  if (standardInput) {
    in = win32::StandardInput();
  } else if (!FileSystem::Current().Open(wide, mode, in, error)) {
    in = kNoFile;
  }
  // Closed on every way out; standard input is not ours to close.
  const OwnedFile owned(standardInput ? kNoFile : in);
  if (in == kNoFile) {
    reason = name + " cannot be opened: " + (standardInput ? std::string("there is none") : FileErrorText(error));
    return false;
  }
  const std::string tooLarge = name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
                               " MiB, the most a request file may hold";
  std::uint64_t size = 0;
  if (win32::IsDiskFile(static_cast<int>(in)) && FileSystem::Current().Length(in, size, error) &&
      size > kMaxRequestBytes) {
    reason = tooLarge;
    return false;
  }
  // The size seen above may change, and pipes have none: the count of bytes read is
  // what ends the read.
  ULONGLONG total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    std::uint32_t n = 0;
    if (!FileSystem::Current().Read(in, buffer, sizeof buffer, n, error)) {
      if (error == static_cast<int>(win32::kErrorBrokenPipe)) return true;
      reason = name + " cannot be read: " + FileErrorText(error);
      return false;
    }
    if (n == 0) return true;
    total += n;
    if (total > kMaxRequestBytes) {
      reason = tooLarge;
      return false;
    }
    try {
      file.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      reason = name + " cannot be read: it is too large to hold in memory";
      return false;
    }
  }
}
