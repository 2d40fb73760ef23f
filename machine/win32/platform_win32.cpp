// Windows: the build's own platform, over the Win32 calls of calls_win32.cpp. It
// gives what Windows gives: the platform id and version as GetVersionExW reports
// them, the system folder's drive root for the volume, and the adapters in the
// order GetAdaptersInfo lists them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "classlib/win32/file_win32.h"
#include "machine/platform.h"
#include "machine/win32/calls_win32.h"

namespace {

class WindowsPlatform final : public Platform {
 public:
  CpuidRegisters Cpuid(DWORD leaf) override {
    const win32::Registers r = win32::Cpuid(leaf);
    return {r.eax, r.ebx, r.ecx, r.edx};
  }

  // Answers in the class library's record layout, by the same protocol as the
  // Windows call: the list as Windows orders it, nothing left out.
  DWORD GetAdaptersInfo(void* buffer, DWORD& size) override {
    m_lastError.Empty();
    std::vector<win32::Adapter> adapters;
    const DWORD result = win32::ListAdapters(adapters, size);
    if (result != ERROR_SUCCESS) {
      // GetAdaptersInfo gives its error as its result; "no data" needs no words.
      if (result != ERROR_NO_DATA) m_lastError = win32::ErrorText(result);
      return result;
    }
    if (adapters.empty()) return ERROR_NO_DATA;
    const auto needed = static_cast<DWORD>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (!buffer || size < needed) {
      size = needed;
      return ERROR_BUFFER_OVERFLOW;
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
    return ERROR_SUCCESS;
  }

  UINT GetSystemDirectory(char16_t* buffer, UINT size) override { return win32::SystemDirectory(buffer, size); }

  CString VolumeRootOf(const CString& directory) override { return DriveLetterRoot(directory); }

  BOOL GetVolumeSerialNumber(const CString& root, DWORD& serial) override {
    m_lastError.Empty();
    std::uint32_t error = 0;
    if (win32::VolumeSerialNumber(root.c_str(), serial, error)) return TRUE;
    m_lastError = win32::ErrorText(error);
    return FALSE;
  }

  void GlobalMemoryStatus(MEMORYSTATUS& status) override {
    win32::MemoryStatus(status.dwTotalPhys, status.dwAvailPhys);
  }

  BOOL GetVersionEx(OSVERSIONINFOW& info) override {
    m_lastError.Empty();
    win32::Version version;
    std::uint32_t error = 0;
    if (!win32::VersionInfo(version, error)) {
      m_lastError = win32::ErrorText(error);
      return FALSE;
    }
    info.dwMajorVersion = version.major;
    info.dwMinorVersion = version.minor;
    info.dwBuildNumber = version.build;
    info.dwPlatformId = version.platformId;
    std::copy(std::begin(version.csd), std::end(version.csd), info.szCSDVersion);
    return TRUE;
  }

  CString LastErrorText() override { return m_lastError; }

 private:
  CString m_lastError;
};

}  // namespace

Platform& NativePlatform() {
  static WindowsPlatform platform;
  return platform;
}
