// Linux implementation of the platform operations (x86 CPUID where the processor has it).
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "machine/linux/host_linux.h"
#include "machine/linux/virtualization_linux.h"
#include "machine/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// The folder of the system's shared libraries stands in for the Windows system directory.
constexpr char16_t kSystemDirectory[] = u"/usr/lib";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// One RTM_GETLINK dump of the caller's own network namespace, as received.
HostResult<std::vector<BYTE>> DumpLinks() {
  const FileDescriptor fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (fd.get() < 0) {
    return Fail(HostError{std::string("the link list cannot be asked for: ") + std::strerror(errno)});
  }
  // IFLA_EXT_MASK makes the kernel size its messages for what is asked (no
  // statistics), so that a link with many alternative names still fits in one.
  struct {
    nlmsghdr header;
    ifinfomsg info;
    rtattr maskHeader;
    uint32_t mask;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.info.ifi_family = AF_UNSPEC;
  request.maskHeader.rta_len = RTA_LENGTH(sizeof request.mask);
  request.maskHeader.rta_type = IFLA_EXT_MASK;
  request.mask = RTEXT_FILTER_SKIP_STATS;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
    return Fail(HostError{std::string("the link list cannot be asked for: ") + std::strerror(errno)});
  }
  std::vector<BYTE> dump;
  std::vector<BYTE> chunk(64 * 1024);
  for (;;) {
    // The next datagram's size first: the buffer grows to the kernel's message.
    const ssize_t waiting = ::recv(fd.get(), chunk.data(), chunk.size(), MSG_PEEK | MSG_TRUNC);
    if (waiting < 0 && errno == EINTR) continue;
    if (waiting < 0) {
      return Fail(HostError{std::string("the link list cannot be read: ") + std::strerror(errno)});
    }
    if (static_cast<size_t>(waiting) > chunk.size()) chunk.resize(static_cast<size_t>(waiting));
    const ssize_t n = ::recv(fd.get(), chunk.data(), chunk.size(), MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return Fail(HostError{std::string("the link list cannot be read: ") + std::strerror(errno)});
    }
    if (static_cast<size_t>(n) > chunk.size()) {
      return Fail(HostError{"a message of the link list came cut short"});
    }
    dump.insert(dump.end(), chunk.begin(), chunk.begin() + n);
    // The dump ends with NLMSG_DONE or an error, each the last message of its datagram.
    size_t offset = 0;
    bool last = n == 0;
    while (offset + sizeof(nlmsghdr) <= static_cast<size_t>(n)) {
      nlmsghdr header;
      std::memcpy(&header, chunk.data() + offset, sizeof header);
      if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) last = true;
      if (header.nlmsg_len < sizeof header) break;
      offset += NLMSG_ALIGN(header.nlmsg_len);
    }
    if (last) return dump;
  }
}

// The links of the caller's network namespace; a dump that links changing under it
// interrupted is asked again, a few times.
HostResult<std::vector<LinkEntry>> ReadLinks() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto dump = DumpLinks();
    if (!dump) return Fail(dump.error());
    auto links = ParseLinkDump(*dump);
    if (links || links.error().message != "interrupted") return links;
  }
  return Fail(HostError{"the link list kept changing while it was read"});
}


class LinuxPlatform final : public Platform {
 public:
  CpuidRegisters Cpuid(DWORD leaf) override {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid leaves the registers alone for a leaf above the highest one.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(leaf, &a, &b, &c, &d)) r = {a, b, c, d};
#else
    (void)leaf;
#endif
    return r;
  }

  PlatformResult<> GetAdaptersInfo(void* buffer, DWORD& size) override {
    m_lastChoice.reset();
    auto links = ReadLinks();
    if (!links) return Fail(PlatformError{ERROR_GEN_FAILURE, CString::FromUtf8(links.error().message)});
    for (LinkEntry& link : *links) {
      FillFromSysfs("/sys", link);
      if (link.permanentAddress.empty() && !link.parentDevice.empty()) {
        if (HostResult<std::vector<BYTE>> permanent = EthtoolPermanentAddress(link.name)) {
          link.permanentAddress = std::move(*permanent);
        }
      }
    }
    AdapterRanking ranking = RankAdapters(std::move(*links));
    m_lastChoice = std::move(ranking.choice);
    const DWORD result = WriteAdapterList(ranking.adapters, buffer, size);
    if (result != ERROR_SUCCESS) return Fail(PlatformError{result, {}});
    return {};
  }

  std::optional<AdapterChoice> LastAdapterChoice() override { return m_lastChoice; }

  Virtualization DescribeVirtualization() override {
    return ClassifyVirtualization(ReadHypervisorRegisters(*this), ReadVirtualizationFiles("/"));
  }

  UINT GetSystemDirectory(char16_t* buffer, UINT size) override {
    constexpr auto length = static_cast<UINT>(std::size(kSystemDirectory) - 1);
    if (size == 0) return length;
    const UINT n = std::min(length, size - 1);
    std::copy_n(kSystemDirectory, n, buffer);
    buffer[n] = 0;
    return length;
  }

  // statvfs finds the filesystem of any path, so the directory names its own volume.
  CString VolumeRootOf(const CString& directory) override { return directory; }

  // The low half of f_fsid: derived from the filesystem's UUID on ext4 and btrfs,
  // so the same for every user and across reboots.
  PlatformResult<DWORD> GetVolumeSerialNumber(const CString& root) override {
    struct statvfs fs;
    if (statvfs(root.ToUtf8().c_str(), &fs) != 0) return Errno();
    return static_cast<DWORD>(fs.f_fsid & 0xFFFFFFFFu);
  }

  void GlobalMemoryStatus(MEMORYSTATUS& status) override {
    struct sysinfo info;
    if (sysinfo(&info) != 0) {
      status = {};
      return;
    }
    status.dwTotalPhys = ByteCountToDword(info.totalram, info.mem_unit);
    // Free memory leaves out the page cache the kernel would give back at once; it
    // stands in only where the kernel does not report MemAvailable.
    const HostResult<std::string> meminfo = ReadMemInfo("/");
    const auto available = meminfo ? ParseMemAvailable(*meminfo) : std::nullopt;
    status.dwAvailPhys = available ? ByteCountToDword(*available, 1) : ByteCountToDword(info.freeram, info.mem_unit);
  }

  PlatformResult<CString> GetVersionEx(OSVERSIONINFOW& info) override {
    utsname name;
    if (uname(&name) != 0) return Errno();
    const KernelVersion kernel = ParseKernelRelease(name.release).value_or(KernelVersion{});
    info.dwMajorVersion = kernel.major;
    info.dwMinorVersion = kernel.minor;
    info.dwBuildNumber = kernel.build;
    info.dwPlatformId = VER_PLATFORM_LINUX;
    const HostResult<std::string> read = ReadOsRelease("/");
    std::string why = read ? std::string() : read.error().message;
    const std::string release = read.value_or(std::string());
    const auto pretty = ParseOsReleaseValue(release, "PRETTY_NAME");
    if (!pretty && !release.empty()) why = "os-release names no PRETTY_NAME";
    CopyServicePackText(pretty.value_or(std::string()), info.szCSDVersion);
    return CString::FromUtf8(why);
  }

 private:
  // The failure of the call that has just set errno, in the system's words.
  static Failed<PlatformError> Errno() {
    const int error = errno;
    return Fail(PlatformError{static_cast<DWORD>(error), CString::FromUtf8(std::strerror(error))});
  }

  std::optional<AdapterChoice> m_lastChoice;
};

}  // namespace

Platform& NativePlatform() {
  static LinuxPlatform platform;
  return platform;
}
