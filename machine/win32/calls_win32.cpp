// Windows: the Win32 calls behind the platform operations themselves.
#include "machine/win32/calls_win32.h"

#include <windows.h>
// iphlpapi.h needs the types of windows.h first.
#include <iphlpapi.h>
#include <cpuid.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

Registers Cpuid(std::uint32_t leaf) {
  // __get_cpuid leaves the registers alone for a leaf above the highest one.
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(leaf, &a, &b, &c, &d)) return {};
  return {a, b, c, d};
}

static_assert(sizeof(IP_ADAPTER_INFO) == kAdapterRecordSize);

std::uint32_t ListAdapters(std::vector<Adapter>& adapters, std::uint32_t& size) {
  adapters.clear();
  // One call, with a buffer of the caller's size: whoever asks again does so with the
  // size this call names. The records are the headers' own IP_ADAPTER_INFO, walked
  // by Next, never by a size of our own.
  ULONG room = size;
  std::unique_ptr<BYTE[]> buffer = room ? std::make_unique<BYTE[]>(room) : nullptr;
  const ULONG result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get()), &room);
  if (result == ERROR_BUFFER_OVERFLOW) size = room;
  if (result != ERROR_SUCCESS) return result;
  for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.get()); info; info = info->Next) {
    Adapter adapter;
    adapter.index = info->Index;
    adapter.name = info->AdapterName;
    adapter.addressLength = std::min<std::uint32_t>(info->AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
    std::memcpy(adapter.address, info->Address, sizeof adapter.address);
    adapters.push_back(std::move(adapter));
  }
  return ERROR_SUCCESS;
}

std::uint32_t SystemDirectory(char16_t* buffer, std::uint32_t size) {
  return ::GetSystemDirectoryW(reinterpret_cast<wchar_t*>(buffer), size);
}

bool VolumeSerialNumber(const char16_t* root, std::uint32_t& serial, std::uint32_t& error) {
  DWORD number = 0;
  if (!::GetVolumeInformationW(reinterpret_cast<const wchar_t*>(root), nullptr, 0, &number, nullptr, nullptr,
                               nullptr, 0)) {
    error = ::GetLastError();
    return false;
  }
  serial = number;
  return true;
}

void MemoryStatus(std::uint32_t& totalPhys, std::uint32_t& availPhys) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  ::GlobalMemoryStatus(&status);
  const auto clamp = [](SIZE_T bytes) { return static_cast<std::uint32_t>(std::min<SIZE_T>(bytes, 0xFFFFFFFFu)); };
  totalPhys = clamp(status.dwTotalPhys);
  availPhys = clamp(status.dwAvailPhys);
}

bool VersionInfo(Version& version, std::uint32_t& error) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  static_assert(sizeof(OSVERSIONINFOW) == 276);
  if (!::GetVersionExW(&info)) {
    error = ::GetLastError();
    return false;
  }
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.platformId = info.dwPlatformId;
  static_assert(sizeof version.csd == sizeof info.szCSDVersion);
  std::memcpy(version.csd, info.szCSDVersion, sizeof version.csd);
  version.csd[127] = 0;
  return true;
}

}  // namespace win32
