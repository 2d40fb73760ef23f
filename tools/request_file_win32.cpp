// Windows: the reader's file reading over CreateFileW (POSIX: request_file_posix.cpp).
#include "classlib/exceptions.h"
#include "classlib/file_win32.h"
#include "tools/request_reader.h"

namespace {

// Closes the handle on every way out.
class FileHandle {
 public:
  explicit FileHandle(int file) : m_file(file) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    std::uint32_t ignored = 0;
    if (m_file != -1) win32::CloseHandle(m_file, ignored);
  }
  int get() const { return m_file; }

 private:
  int m_file;
};

std::string Describe(std::uint32_t error) { return CString(win32::ErrorText(error)).ToUtf8(); }

}  // namespace

bool ReadRequestFile(const std::string& path, CMemFile& file, std::string& reason) {
  const std::u16string wide = CString::FromUtf8(path).str();
  std::uint32_t error = 0;
  // Opening a folder as a file is refused with "access denied"; ask first, so the
  // reason says what the path is.
  if (win32::QueryPath(wide, error).folder) {
    reason = path + " is a folder, not a request file";
    return false;
  }
  // Others may go on reading the file meanwhile, but not change it.
  FileHandle handle(win32::CreateFile(wide, win32::kGenericRead, win32::kShareRead, win32::kOpenExisting, false, error));
  if (handle.get() == -1) {
    reason = path + " cannot be opened: " + Describe(error);
    return false;
  }
  BYTE buffer[64 * 1024];
  for (;;) {
    std::uint32_t n = 0;
    if (!win32::ReadFile(handle.get(), buffer, sizeof buffer, n, error)) {
      reason = path + " cannot be read: " + Describe(error);
      return false;
    }
    if (n == 0) return true;
    try {
      file.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      reason = path + " cannot be read: it is too large to hold in memory";
      return false;
    }
  }
}
