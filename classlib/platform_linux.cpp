// Linux implementation of the platform operations (x86 CPUID where the processor has it).
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "classlib/linux_host.h"
#include "classlib/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// The folder of the system's shared libraries stands in for the Windows system directory.
constexpr char16_t kSystemDirectory[] = u"/usr/lib";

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

  DWORD GetAdaptersInfo(void* buffer, DWORD& size) override {
    m_lastError.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
      m_lastError = std::string("the interface list cannot be read: ") + std::strerror(errno);
      return ERROR_GEN_FAILURE;
    }
    std::vector<LinkEntry> links;
    for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
      if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
      sockaddr_ll ll;
      std::memcpy(&ll, ifa->ifa_addr, sizeof ll);
      LinkEntry link;
      link.name = ifa->ifa_name;
      link.index = static_cast<DWORD>(ll.sll_ifindex);
      link.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
      const size_t length = std::min<size_t>(ll.sll_halen, sizeof ll.sll_addr);
      link.address.assign(ll.sll_addr, ll.sll_addr + length);
      links.push_back(std::move(link));
    }
    freeifaddrs(list);
    return WriteAdapterList(RankAdapters(std::move(links), "/sys"), buffer, size);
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
  BOOL GetVolumeSerialNumber(const CString& root, DWORD& serial) override {
    m_lastError.clear();
    struct statvfs fs;
    if (statvfs(root.ToUtf8().c_str(), &fs) != 0) {
      m_lastError = std::strerror(errno);
      return FALSE;
    }
    serial = static_cast<DWORD>(fs.f_fsid & 0xFFFFFFFFu);
    return TRUE;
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
    const auto available = ParseMemAvailable(ReadMemInfo("/"));
    status.dwAvailPhys = available ? ByteCountToDword(*available, 1) : ByteCountToDword(info.freeram, info.mem_unit);
  }

  BOOL GetVersionEx(OSVERSIONINFOW& info) override {
    m_lastError.clear();
    utsname name;
    if (uname(&name) != 0) {
      m_lastError = std::strerror(errno);
      return FALSE;
    }
    ParseKernelRelease(name.release, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    info.dwPlatformId = VER_PLATFORM_LINUX;
    const std::string release = ReadOsRelease("/", &m_lastError);
    const auto pretty = ParseOsReleaseValue(release, "PRETTY_NAME");
    if (!pretty && !release.empty()) m_lastError = "os-release names no PRETTY_NAME";
    CopyServicePackText(pretty.value_or(std::string()), info.szCSDVersion);
    return TRUE;
  }

  CString LastErrorText() override { return CString::FromUtf8(m_lastError); }

 private:
  std::string m_lastError;
};

}  // namespace

Platform& NativePlatform() {
  static LinuxPlatform platform;
  return platform;
}
