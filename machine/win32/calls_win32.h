#pragma once

// Windows only. The Win32 calls behind the platform operations, in standard types:
// the class library's own Windows-like names (DWORD, MEMORYSTATUS, TRUE, ...) and
// <windows.h> cannot meet in one source file, so the seam (platform_win32.cpp)
// sees only these declarations and calls_win32.cpp only <windows.h>.

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

struct Registers {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

/// CPUID with leaf in EAX and 0 in ECX; all zeros for a leaf above the highest one.
Registers Cpuid(std::uint32_t leaf);

/// One entry of the adapter list as GetAdaptersInfo gives it.
struct Adapter {
  std::uint32_t index = 0;
  std::string name;                 // the adapter's name (a GUID text on Windows)
  std::uint32_t addressLength = 0;  // as reported, at most 8
  std::uint8_t address[8] = {};
};

/// Bytes of one of Windows' own adapter records (IP_ADAPTER_INFO, whose time_t fields
/// make it 640 bytes in a 32-bit program and 704 in a 64-bit one). A list of n
/// adapters takes at least n times this.
inline constexpr std::uint32_t kAdapterRecordSize = sizeof(void*) == 8 ? 704 : 640;

/// The adapters in the order GetAdaptersInfo lists them, from one call of it with a
/// buffer of size bytes. Gives its result: 0 (ERROR_SUCCESS), 111
/// (ERROR_BUFFER_OVERFLOW, size then holds the size the call asked for), or another
/// failure code (232, ERROR_NO_DATA: no adapter at all).
std::uint32_t ListAdapters(std::vector<Adapter>& adapters, std::uint32_t& size);

/// GetSystemDirectoryW into buffer of size characters; gives what it gives.
std::uint32_t SystemDirectory(char16_t* buffer, std::uint32_t size);

/// GetVolumeInformationW on root asking for the serial number only; on failure
/// error holds GetLastError's value.
bool VolumeSerialNumber(const char16_t* root, std::uint32_t& serial, std::uint32_t& error);

/// GlobalMemoryStatus; sizes above 32 bits (a 64-bit program sees the true ones) read
/// 0xFFFFFFFF, the figure a 32-bit program is given.
void MemoryStatus(std::uint32_t& totalPhys, std::uint32_t& availPhys);

struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;
  char16_t csd[128] = {};
};

/// GetVersionExW on a zeroed OSVERSIONINFOW of its own size; false, with
/// GetLastError's value in error, when it fails.
bool VersionInfo(Version& version, std::uint32_t& error);

}  // namespace win32
