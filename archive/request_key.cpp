#include "archive/request_key.h"

#include <new>
#include <system_error>

#include "classlib/cmemfile.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/program_dir.h"
#include "classlib/small_file.h"

bool CRequestKeyException::GetErrorMessage(CString& msg) const {
  // The message holds the file's name as bytes (EncodeFileName); each byte outside
  // UTF-8 comes back as the lone surrogate that stands for it.
  msg = DecodeFileName(m_failure.message);
  return true;
}

std::string RequestKeyError::Sentence() const {
  std::string text = message;
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

Failed<RequestKeyError> Refused(std::string message) { return Fail(RequestKeyError{std::move(message)}); }
}  // namespace

RequestKeyResult<std::vector<BYTE>> ParseRequestKey(std::string_view text, const std::string& source) {
  std::vector<BYTE> key;
  size_t line = 1;
  size_t i = 0;
  while (i < text.size()) {
    const bool lineStart = i == 0 || text[i - 1] == '\n';
    if (lineStart && text[i] == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (text[i] == '\n') ++line;
    if (IsSpace(text[i])) {
      ++i;
      continue;
    }
    const int hi = HexValue(text[i]);
    const int lo = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    if (hi < 0 || lo < 0) {
      return Refused("request key setting " + source + " is malformed at line " + std::to_string(line) +
                     ": expected a pair of hexadecimal digits");
    }
    key.push_back(static_cast<BYTE>(hi * 16 + lo));
    i += 2;
  }
  if (key.size() != kRequestKeyLength) {
    return Refused("request key setting " + source + " holds " + std::to_string(key.size()) +
                   " bytes where " + std::to_string(kRequestKeyLength) + " are needed");
  }
  return key;
}

RequestKeyResult<std::vector<BYTE>> LoadRequestKey(const std::filesystem::path& path) {
  // The name in UTF-8 whatever the system's form (path.string() would use the ANSI
  // code page on Windows).
  const std::string name = EncodeFileName(FileSystemPath(path));
  CMemFile text;
  if (const SmallFileRead read = ReadSmallFile(FileSystemPath(path), kRequestKeyFileLimit, SmallFileKind::regularFile, text);
      !read) {
    const SmallFileError& outcome = read.error();
    std::string what;
    // Every outcome by name: a new one must be given its words here.
    switch (outcome.what) {
      case SmallFileError::missing: what = "is missing"; break;
      case SmallFileError::folder: what = "is a folder, not a file"; break;
      case SmallFileError::tooLarge:
        what = "is larger than " + std::to_string(kRequestKeyFileLimit) + " bytes, too large for a key setting";
        break;
      case SmallFileError::cannotOpen: what = "cannot be opened: " + FileErrorText(outcome.error); break;
      case SmallFileError::cannotAsk:
      case SmallFileError::cannotRead: what = "cannot be read: " + FileErrorText(outcome.error); break;
      case SmallFileError::outOfMemory: throw std::bad_alloc();
      case SmallFileError::notRegular:
      case SmallFileError::device:
      case SmallFileError::terminal: what = "is not a regular file"; break;
    }
    return Refused("request key setting " + name + " " + what);
  }
  return ParseRequestKey(std::string_view(reinterpret_cast<const char*>(text.Data()), text.DataSize()), name);
}

RequestKeyResult<std::filesystem::path> DefaultRequestKeyPath(const std::filesystem::path& programDir) {
  // A relative place would be looked up from the working folder, where anyone who can
  // put a file there could plant a key of their own.
  if (!programDir.is_absolute()) {
    return Refused(std::string("request key setting ") + kRequestKeyFileName +
                   " cannot be looked up: the program's own folder cannot be found");
  }
  const std::filesystem::path candidates[] = {
      programDir / kRequestKeyFileName,
      (programDir / ".." / "share" / "talvenor" / kRequestKeyFileName).lexically_normal()};
  std::error_code ec;
  for (const auto& candidate : candidates) {
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return candidates[0];
}

RequestKeyResult<std::filesystem::path> DefaultRequestKeyPath() { return DefaultRequestKeyPath(ProgramDirectory()); }

RequestKeyResult<RequestKey> RequestKey::Load(const std::filesystem::path& path) {
  RequestKeyResult<std::vector<BYTE>> bytes = LoadRequestKey(path);
  if (!bytes) return Fail(bytes.error());
  return RequestKey(std::move(bytes).value());
}

RequestKeyResult<RequestKey> RequestKey::Load() {
  const RequestKeyResult<std::filesystem::path> path = DefaultRequestKeyPath();
  if (!path) return Fail(path.error());
  return Load(*path);
}
