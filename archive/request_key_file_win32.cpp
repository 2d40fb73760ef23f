// Windows: reading the request key setting's file over the file seam (POSIX:
// request_key_file_posix.cpp), with the same messages.
#include "archive/request_key.h"
#include "archive/request_key_file.h"
#include "classlib/cstring.h"
#include "classlib/file_system.h"
#include "classlib/file_win32.h"

namespace {

FileHandle OpenForReading(const std::u16string& path, int& error) {
  FileOpenMode mode;
  mode.read = true;
  mode.inheritable = false;
  mode.share = kShareRead;
  FileHandle file = kNoFile;
  return FileSystem::Current().Open(path, mode, file, error) ? file : kNoFile;
}

}  // namespace

std::vector<BYTE> LoadRequestKey(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto fail = [&](const std::string& what) { return CRequestKeyException("request key setting " + name + " " + what); };
  std::uint32_t queryError = 0;
  // Opening a folder as a file is refused as "access denied"; ask first.
  const win32::PathKind kind = win32::QueryPath(path.u16string(), queryError);
  if (kind.folder) throw fail("is a folder, not a file");
  int error = 0;
  // Closed on every way out.
  const OwnedFile file(OpenForReading(path.u16string(), error));
  if (file.get() == kNoFile) {
    if (error == static_cast<int>(win32::kErrorFileNotFound) || error == static_cast<int>(win32::kErrorPathNotFound)) {
      throw fail("is missing");
    }
    throw fail("cannot be opened: " + FileErrorText(error));
  }
  // A device or a pipe is refused before a byte is read.
  if (!win32::IsDiskFile(static_cast<int>(file.get()))) throw fail("is not a regular file");
  return ReadOpenRequestKeyFile(file.get(), name);
}
