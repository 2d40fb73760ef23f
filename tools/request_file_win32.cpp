// Windows: the reader's file reading over CreateFileW (POSIX: request_file_posix.cpp).
#include "classlib/exceptions.h"
#include "classlib/file_win32.h"
#include "tools/request_reader.h"

namespace {

// Closes the handle on every way out; standard input is not ours to close.
class FileHandle {
 public:
  FileHandle(int file, bool owned) : m_file(file), m_owned(owned) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    std::uint32_t ignored = 0;
    if (m_owned && m_file != -1) win32::CloseHandle(m_file, ignored);
  }
  int get() const { return m_file; }

 private:
  int m_file;
  bool m_owned;
};

std::string Describe(std::uint32_t error) { return CString(win32::ErrorText(error)).ToUtf8(); }

}  // namespace

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  const std::string name = RequestName(path);
  const bool standardInput = path == "-";
  const std::u16string wide = CString::FromUtf8(path).str();
  std::uint32_t error = 0;
  // Opening a folder as a file is refused with "access denied"; ask first, so the
  // reason says what the path is.
  if (!standardInput && win32::QueryPath(wide, error).folder) {
    reason = name + " is a folder, not a request file";
    return false;
  }
  // Others may go on reading the file meanwhile, but not change it.
  FileHandle handle(standardInput ? win32::StandardInput()
                                  : win32::CreateFile(wide, win32::kGenericRead, win32::kShareRead,
                                                      win32::kOpenExisting, false, error),
                    !standardInput);
  if (handle.get() == -1) {
    reason = name + " cannot be opened: " + (standardInput ? std::string("there is none") : Describe(error));
    return false;
  }
  const std::string tooLarge = name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
                               " MiB, the most a request file may hold";
  std::uint64_t size = 0;
  if (win32::IsDiskFile(handle.get()) && win32::GetFileSize(handle.get(), size, error) && size > kMaxRequestBytes) {
    reason = tooLarge;
    return false;
  }
  // The size seen above may change, and pipes have none: the count of bytes read is
  // what ends the read.
  ULONGLONG total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    std::uint32_t n = 0;
    if (!win32::ReadFile(handle.get(), buffer, sizeof buffer, n, error)) {
      if (error == win32::kErrorBrokenPipe) return true;
      reason = name + " cannot be read: " + Describe(error);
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
