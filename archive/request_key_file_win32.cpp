// Windows: reading the request key setting's file over CreateFileW (POSIX:
// request_key_file_posix.cpp), with the same messages.
#include "archive/request_key.h"
#include "classlib/cstring.h"
#include "classlib/file_win32.h"

namespace {

// Closes the handle on every way out of LoadRequestKey.
class OpenKeyFile {
 public:
  explicit OpenKeyFile(int file) : m_file(file) {}
  OpenKeyFile(const OpenKeyFile&) = delete;
  OpenKeyFile& operator=(const OpenKeyFile&) = delete;
  ~OpenKeyFile() {
    std::uint32_t ignored = 0;
    if (m_file != -1) win32::CloseHandle(m_file, ignored);
  }
  int get() const { return m_file; }

 private:
  int m_file;
};

std::string Describe(std::uint32_t error) { return CString(win32::ErrorText(error)).ToUtf8(); }

}  // namespace

std::vector<BYTE> LoadRequestKey(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto fail = [&](const std::string& what) { return CRequestKeyException("request key setting " + name + " " + what); };
  std::uint32_t error = 0;
  // Opening a folder as a file is refused as "access denied"; ask first.
  const win32::PathKind kind = win32::QueryPath(path.u16string(), error);
  if (kind.folder) throw fail("is a folder, not a file");
  const OpenKeyFile file(
      win32::CreateFile(path.u16string(), win32::kGenericRead, win32::kShareRead, win32::kOpenExisting, false, error));
  if (file.get() == -1) {
    if (error == win32::kErrorFileNotFound || error == win32::kErrorPathNotFound) throw fail("is missing");
    throw fail("cannot be opened: " + Describe(error));
  }
  // A device or a pipe is refused before a byte is read.
  if (!win32::IsDiskFile(file.get())) throw fail("is not a regular file");
  // One byte beyond the bound tells a file that is too large from one that fills it
  // exactly, also when the file grows meanwhile.
  std::string text(kRequestKeyFileLimit + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    std::uint32_t n = 0;
    if (!win32::ReadFile(file.get(), text.data() + got, static_cast<std::uint32_t>(text.size() - got), n, error)) {
      throw fail("cannot be read");
    }
    if (n == 0) break;
    got += n;
  }
  if (got > kRequestKeyFileLimit) {
    throw fail("is larger than " + std::to_string(kRequestKeyFileLimit) + " bytes, too large for a key setting");
  }
  text.resize(got);
  return ParseRequestKey(text, name);
}
