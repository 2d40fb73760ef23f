#include "request/request_output.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "classlib/exceptions.h"
#include "classlib/file_system.h"

CString RequestOutputPath(const CString& given) {
  const std::u16string name = std::filesystem::path(given.str()).filename().u16string();
  if (name.empty() || name.find(u'.') != std::u16string::npos) return given;
  return given + u".qrx";
}

void WriteRequestToStandardOutput(const std::vector<BYTE>& bytes) {
  FileSystem& calls = FileSystem::Current();
  const FileHandle out = StandardOutputFile();
  if (out == kNoFile) throw CFileException(CFileException::genericException, 0, CString(u"standard output"));
  for (std::size_t done = 0; done < bytes.size();) {
    const auto count = static_cast<std::uint32_t>(bytes.size() - done);
    const Result<std::uint32_t> wrote = calls.Write(out, bytes.data() + done, count);
    if (!wrote) {
      const int error = wrote.error().code;
      throw CFileException(FileErrorCause(error), error, CString(u"standard output"));
    }
    if (*wrote == 0) throw CFileException(CFileException::diskFull, 0, CString(u"standard output"));
    done += *wrote;
  }
}
