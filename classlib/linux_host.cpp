#include "classlib/linux_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

namespace {

// The whole text of a small system file; err is the system's error number, 0 on success.
std::string ReadTextFile(const std::filesystem::path& path, int& err) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  err = fd < 0 ? errno : 0;
  while (fd >= 0 && err == 0) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  if (fd >= 0) ::close(fd);
  return text;
}

}  // namespace

bool HasDeviceLink(const std::filesystem::path& sysRoot, const std::string& name) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(sysRoot / "class" / "net" / name / "device", ec);
  return !ec && std::filesystem::is_symlink(status);
}

std::vector<LinkEntry> RankAdapters(std::vector<LinkEntry> links, const std::filesystem::path& sysRoot) {
  struct Ranked {
    bool physical;
    LinkEntry link;
  };
  std::vector<Ranked> ranked;
  for (auto& link : links) {
    const bool hasAddress = std::any_of(link.address.begin(), link.address.end(), [](BYTE b) { return b != 0; });
    if (link.loopback || !hasAddress) continue;
    const bool physical = HasDeviceLink(sysRoot, link.name);
    ranked.push_back({physical, std::move(link)});
  }
  // Software interfaces (bridges, veth, tun, ifb) may take lower indexes and new
  // addresses at every boot; a device-backed one must stay first.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.physical != b.physical) return a.physical;
    return a.link.index < b.link.index;
  });
  std::vector<LinkEntry> result;
  result.reserve(ranked.size());
  for (auto& r : ranked) result.push_back(std::move(r.link));
  return result;
}

DWORD WriteAdapterList(const std::vector<LinkEntry>& adapters, void* buffer, DWORD& size) {
  if (adapters.empty()) return ERROR_NO_DATA;
  constexpr size_t record = sizeof(IP_ADAPTER_INFO);
  if (adapters.size() > std::numeric_limits<DWORD>::max() / record) return ERROR_GEN_FAILURE;
  const auto needed = static_cast<DWORD>(adapters.size() * record);
  if (size < needed || buffer == nullptr) {
    size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  auto* bytes = static_cast<BYTE*>(buffer);
  for (size_t i = 0; i < adapters.size(); ++i) {
    const LinkEntry& a = adapters[i];
    IP_ADAPTER_INFO info{};
    info.Next = i + 1 < adapters.size() ? reinterpret_cast<IP_ADAPTER_INFO*>(bytes + (i + 1) * record) : nullptr;
    info.Index = a.index;
    const size_t nameLength = std::min(a.name.size(), sizeof info.AdapterName - 1);
    std::memcpy(info.AdapterName, a.name.data(), nameLength);
    info.AddressLength = static_cast<UINT>(std::min<size_t>(a.address.size(), MAX_ADAPTER_ADDRESS_LENGTH));
    std::memcpy(info.Address, a.address.data(), info.AddressLength);
    std::memcpy(bytes + i * record, &info, record);
  }
  return ERROR_SUCCESS;
}

bool ParseKernelRelease(std::string_view release, DWORD& major, DWORD& minor, DWORD& build) {
  DWORD* fields[] = {&major, &minor, &build};
  for (DWORD* f : fields) *f = 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (release.empty() || !isDigit(release[0])) return false;
  size_t pos = 0;
  for (DWORD* f : fields) {
    ULONGLONG value = 0;
    while (pos < release.size() && isDigit(release[pos])) {
      value = std::min<ULONGLONG>(value * 10 + static_cast<ULONGLONG>(release[pos] - '0'), 0xFFFFFFFFu);
      ++pos;
    }
    *f = static_cast<DWORD>(value);
    // A number continues the version only when a dot and a digit follow it.
    if (pos + 1 >= release.size() || release[pos] != '.' || !isDigit(release[pos + 1])) break;
    ++pos;
  }
  return true;
}

namespace {

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// One os-release value as written after the '='; nullopt when a quote is left open.
std::optional<std::string> Unquote(std::string_view raw) {
  if (raw.empty() || (raw.front() != '"' && raw.front() != '\'')) return std::string(raw);
  const char quote = raw.front();
  std::string out;
  for (size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == quote) return out;
    if (quote == '"' && c == '\\' && i + 1 < raw.size() && std::strchr("\"\\$`", raw[i + 1])) {
      out += raw[++i];
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseOsReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key) continue;
    found = Unquote(Trim(line.substr(eq + 1)));
  }
  return found;
}

std::string ReadOsRelease(const std::filesystem::path& root, std::string* why) {
  std::string failure;  // the first reason other than a missing file
  for (const char* name : {"etc/os-release", "usr/lib/os-release"}) {
    const std::filesystem::path path = root / name;
    int err = 0;
    std::string text = ReadTextFile(path, err);
    if (err == 0) return text;
    if (err != ENOENT && failure.empty()) failure = path.string() + " cannot be read: " + std::strerror(err);
  }
  if (why) {
    *why = !failure.empty() ? failure
                            : "neither " + (root / "etc/os-release").string() + " nor " +
                                  (root / "usr/lib/os-release").string() + " exists";
  }
  return {};
}

std::optional<ULONGLONG> ParseMemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t start = 0;
  while (start < meminfo.size()) {
    size_t end = meminfo.find('\n', start);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    ULONGLONG kib = 0;
    size_t digits = 0;
    for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
      const unsigned d = static_cast<unsigned>(line[digits] - '0');
      if (kib > (~0ull / 1024 - d) / 10) return std::nullopt;
      kib = kib * 10 + d;
    }
    if (digits == 0 || line.substr(digits) != " kB") return std::nullopt;
    return kib * 1024;
  }
  return std::nullopt;
}

std::string ReadMemInfo(const std::filesystem::path& root) {
  int err = 0;
  std::string text = ReadTextFile(root / "proc/meminfo", err);
  return err == 0 ? text : std::string();
}

void CopyServicePackText(std::string_view utf8, char16_t (&out)[128]) {
  const CString wide = CString::FromUtf8(utf8);
  size_t n = std::min<size_t>(static_cast<size_t>(wide.GetLength()), std::size(out) - 1);
  // Cutting between the halves of a pair would leave a lone high surrogate.
  if (n > 0 && n < static_cast<size_t>(wide.GetLength())) {
    const char16_t last = wide.str()[n - 1];
    if (last >= 0xD800 && last <= 0xDBFF) --n;
  }
  std::copy_n(wide.str().begin(), n, out);
  out[n] = 0;
}

DWORD ByteCountToDword(ULONGLONG count, ULONGLONG unitSize) {
  constexpr ULONGLONG limit = 0xFFFFFFFFu;
  if (unitSize != 0 && count > limit / unitSize) return 0xFFFFFFFFu;
  return static_cast<DWORD>(count * unitSize);
}
