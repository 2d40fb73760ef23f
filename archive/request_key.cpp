#include "archive/request_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "classlib/program_dir.h"

bool CRequestKeyException::GetErrorMessage(CString& msg) const {
  msg = CString::FromUtf8(m_message);
  return true;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

std::vector<BYTE> ParseRequestKey(std::string_view text, const std::string& source) {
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
      throw CRequestKeyException("request key setting " + source + " is malformed at line " + std::to_string(line) +
                                 ": expected a pair of hexadecimal digits");
    }
    key.push_back(static_cast<BYTE>(hi * 16 + lo));
    i += 2;
  }
  if (key.size() != kRequestKeyLength) {
    throw CRequestKeyException("request key setting " + source + " holds " + std::to_string(key.size()) +
                               " bytes where " + std::to_string(kRequestKeyLength) + " are needed");
  }
  return key;
}

namespace {

// Closes the descriptor on every way out of LoadRequestKey.
class OpenKeyFile {
 public:
  explicit OpenKeyFile(int fd) : m_fd(fd) {}
  OpenKeyFile(const OpenKeyFile&) = delete;
  OpenKeyFile& operator=(const OpenKeyFile&) = delete;
  ~OpenKeyFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

std::vector<BYTE> LoadRequestKey(const std::filesystem::path& path) {
  const std::string name = path.string();
  auto fail = [&](const std::string& what) { return CRequestKeyException("request key setting " + name + " " + what); };
  // O_NONBLOCK: a FIFO must not hold the program at start-up waiting for a writer;
  // anything but a regular file is refused below before a byte is read.
  const OpenKeyFile file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    const int err = errno;
    if (err == ENOENT) throw fail("is missing");
    if (err == EISDIR) throw fail("is a folder, not a file");
    throw fail("cannot be opened: " + std::string(std::strerror(err)));
  }
  struct stat info;
  if (::fstat(file.get(), &info) != 0) throw fail("cannot be read: " + std::string(std::strerror(errno)));
  if (S_ISDIR(info.st_mode)) throw fail("is a folder, not a file");
  if (!S_ISREG(info.st_mode)) throw fail("is not a regular file");
  // One byte beyond the bound tells a file that is too large from one that fills it
  // exactly, also when the file grows after fstat.
  std::string text(kRequestKeyFileLimit + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(file.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail("cannot be read");
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kRequestKeyFileLimit) {
    throw fail("is larger than " + std::to_string(kRequestKeyFileLimit) + " bytes, too large for a key setting");
  }
  text.resize(got);
  return ParseRequestKey(text, name);
}

std::filesystem::path DefaultRequestKeyPath(const std::filesystem::path& programDir) {
  // A relative place would be looked up from the working folder, where anyone who can
  // put a file there could plant a key of their own.
  if (!programDir.is_absolute()) {
    throw CRequestKeyException(std::string("request key setting ") + kRequestKeyFileName +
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

std::filesystem::path DefaultRequestKeyPath() { return DefaultRequestKeyPath(ProgramDirectory()); }
