// Windows: the reader's file reading over the file seam (POSIX: request_file_posix.cpp).
#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/file_win32.h"
#include "tools/request_reader.h"

namespace {

// Closes the handle on every way out; standard input is not ours to close.
class OpenFile {
 public:
  OpenFile(FileHandle file, bool owned) : m_file(file), m_owned(owned) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    int ignored = 0;
    if (m_owned && m_file != kNoFile) FileSystem::Current().Close(m_file, ignored);
  }
  FileHandle get() const { return m_file; }

 private:
  FileHandle m_file;
  bool m_owned;
};

}  // namespace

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
  FileHandle opened = kNoFile;
  int error = 0;
  if (standardInput) {
    opened = win32::StandardInput();
  } else if (!FileSystem::Current().Open(wide, mode, opened, error)) {
    opened = kNoFile;
  }
  const OpenFile handle(opened, !standardInput);
  if (handle.get() == kNoFile) {
    reason = name + " cannot be opened: " + (standardInput ? std::string("there is none") : FileErrorText(error));
    return false;
  }
  const std::string tooLarge = name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
                               " MiB, the most a request file may hold";
  std::uint64_t size = 0;
  if (win32::IsDiskFile(static_cast<int>(handle.get())) && FileSystem::Current().Length(handle.get(), size, error) &&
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
    if (!FileSystem::Current().Read(handle.get(), buffer, sizeof buffer, n, error)) {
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
