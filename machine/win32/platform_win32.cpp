// Windows: the build's own platform, over the Win32 calls of calls_win32.cpp. It
// gives what Windows gives: the platform id and version as GetVersionExW reports
// them, the system folder's drive root for the volume, and the adapters in the
// order GetAdaptersInfo lists them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "classlib/win32/file_win32.h"
#include "machine/platform.h"
#include "machine/virtualization.h"
#include "machine/win32/calls_win32.h"

namespace {

class WindowsPlatform final : public Platform {
 public:
  CpuidRegisters Cpuid(DWORD leaf) override {
    const win32::Registers r = win32::Cpuid(leaf);
    return {r.eax, r.ebx, r.ecx, r.edx};
  }

  // Answers in the class library's record layout, by the same protocol as the
  // Windows call: the list as Windows orders it, nothing left out. Its records are
  // smaller than Windows' own, so a list that fits the caller's size in Windows'
  // records fits it in ours: each call is one call of Windows' with the caller's size,
  // and the size Windows asks for is the one the caller is told. A probe's two calls
  // reach Windows as they are, 648 bytes and then the size Windows named.
  PlatformResult<> GetAdaptersInfo(void* buffer, DWORD& size) override {
    static_assert(sizeof(IP_ADAPTER_INFO) <= win32::kAdapterRecordSize);
    std::vector<win32::Adapter> adapters;
    std::uint32_t room = buffer ? size : 0;
    const DWORD result = win32::ListAdapters(adapters, room);
    if (result == ERROR_BUFFER_OVERFLOW) {
      size = room;
      return Fail(PlatformError{ERROR_BUFFER_OVERFLOW, {}});
    }
    if (result != ERROR_SUCCESS) {
      // GetAdaptersInfo gives its error as its result; "no data" needs no words.
      return Fail(PlatformError{result, result != ERROR_NO_DATA ? CString(win32::ErrorText(result)) : CString()});
    }
    if (adapters.empty()) return Fail(PlatformError{ERROR_NO_DATA, {}});
    const auto needed = static_cast<DWORD>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (size < needed) {
      // Only a system whose records are smaller than its headers say could get here.
      size = needed;
      return Fail(PlatformError{ERROR_BUFFER_OVERFLOW, {}});
    }
    auto* records = static_cast<IP_ADAPTER_INFO*>(buffer);
    for (size_t i = 0; i < adapters.size(); ++i) {
      IP_ADAPTER_INFO record{};
      record.Next = i + 1 < adapters.size() ? &records[i + 1] : nullptr;
      record.Index = adapters[i].index;
      const size_t nameLength = std::min(adapters[i].name.size(), sizeof record.AdapterName - 1);
      std::memcpy(record.AdapterName, adapters[i].name.data(), nameLength);
      record.AddressLength = adapters[i].addressLength;
      std::memcpy(record.Address, adapters[i].address, sizeof record.Address);
      std::memcpy(&records[i], &record, sizeof record);
    }
    return {};
  }

  // The processor's part only: neither the firmware's strings nor container markers
  // are looked for on Windows, so a machine without the hypervisor bit is unknown.
  Virtualization DescribeVirtualization() override {
    return ClassifyVirtualization(ReadHypervisorRegisters(*this), std::nullopt);
  }

  UINT GetSystemDirectory(char16_t* buffer, UINT size) override { return win32::SystemDirectory(buffer, size); }

  PlatformResult<DWORD> GetVolumeSerialNumber(const CString& root) override {
    DWORD serial = 0;
    std::uint32_t error = 0;
    if (win32::VolumeSerialNumber(root.c_str(), serial, error)) return serial;
    return Fail(PlatformError{error, CString(win32::ErrorText(error))});
  }

  void GlobalMemoryStatus(MEMORYSTATUS& status) override {
    win32::MemoryStatus(status.dwTotalPhys, status.dwAvailPhys);
  }

  PlatformResult<CString> GetVersionEx(OSVERSIONINFOW& info) override {
    win32::Version version;
    std::uint32_t error = 0;
    if (!win32::VersionInfo(version, error)) return Fail(PlatformError{error, CString(win32::ErrorText(error))});
    info.dwMajorVersion = version.major;
    info.dwMinorVersion = version.minor;
    info.dwBuildNumber = version.build;
    info.dwPlatformId = version.platformId;
    std::copy(std::begin(version.csd), std::end(version.csd), info.szCSDVersion);
    // The service-pack text is Windows' own, whatever it holds.
    return CString();
  }
};

}  // namespace

Platform& NativePlatform() {
  static WindowsPlatform platform;
  return platform;
}
