// Windows: the reader's file reading over the file seam (POSIX: request_file_posix.cpp).
#include "classlib/file_system.h"
#include "classlib/file_win32.h"
#include "tools/request_file.h"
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
  // Standard input is whatever the caller connected, except a console, which would be
  // read until someone types the end; a named file must be a disk file or a pipe (a
  // serial port, the console or NUL is not).
  const int handle = static_cast<int>(in);
  if (standardInput && win32::IsConsole(handle)) {
    reason = TerminalRequestReason(name);
    return false;
  }
  if (!standardInput && !win32::IsDiskFile(handle) && !win32::IsPipe(handle)) {
    reason = DeviceRequestReason(name);
    return false;
  }
  std::uint64_t size = 0;
  if (win32::IsDiskFile(static_cast<int>(in)) && FileSystem::Current().Length(in, size, error) &&
      size > kMaxRequestBytes) {
    reason = TooLargeRequestReason(name);
    return false;
  }
  return ReadOpenRequestFile(in, name, static_cast<int>(win32::kErrorBrokenPipe), file, reason);
}
