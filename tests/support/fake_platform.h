#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/platform.h"
#include "tests/support/scoped_seams.h"

/// A platform that answers from a script and writes down every call, in order.
class FakePlatform : public Platform {
 public:
  /// One answer of the adapter list operation.
  struct AdapterAnswer {
    DWORD result = ERROR_SUCCESS;
    DWORD neededSize = 0;                   // written back with ERROR_BUFFER_OVERFLOW
    std::vector<IP_ADAPTER_INFO> records;   // written into the buffer with ERROR_SUCCESS
  };

  std::map<DWORD, CpuidRegisters> cpuid;  // leaves not listed read as zeros
  std::deque<AdapterAnswer> adapterAnswers;
  std::u16string systemDirectory = u"C:\\WINDOWS\\system32";
  bool windowsRoots = true;  // name volumes by drive letter, else by the directory itself
  BOOL volumeResult = TRUE;
  DWORD volumeSerial = 0x12345678;
  MEMORYSTATUS memory{};
  OSVERSIONINFOW version{};  // dwOSVersionInfoSize is not copied out
  BOOL versionResult = TRUE;
  CString lastError;  // the system's words every failed call gives, and the version call's note

  std::vector<std::string> calls;     // "cpuid 0", "adapters", "sysdir", "volume", "memory", "version"
  std::vector<DWORD> adapterSizes;    // size offered by each adapter call
  std::vector<CString> volumeRoots;   // root given to each volume call
  std::vector<OSVERSIONINFOW> versionRequests;  // the structure as the caller prepared it

  CpuidRegisters Cpuid(DWORD leaf) override {
    calls.push_back("cpuid " + std::to_string(leaf));
    auto it = cpuid.find(leaf);
    return it == cpuid.end() ? CpuidRegisters{} : it->second;
  }

  PlatformResult<> GetAdaptersInfo(void* buffer, DWORD& size) override {
    const DWORD result = AdaptersInfo(buffer, size);
    if (result != ERROR_SUCCESS) return Fail(PlatformError{result, lastError});
    return {};
  }

  DWORD AdaptersInfo(void* buffer, DWORD& size) {
    calls.push_back("adapters");
    adapterSizes.push_back(size);
    if (adapterAnswers.empty()) {
      ADD_FAILURE() << "adapter list asked for more often than scripted";
      return ERROR_GEN_FAILURE;
    }
    AdapterAnswer answer = adapterAnswers.front();
    adapterAnswers.pop_front();
    if (answer.result == ERROR_BUFFER_OVERFLOW) size = answer.neededSize;
    if (answer.result == ERROR_SUCCESS) {
      const size_t bytes = answer.records.size() * sizeof(IP_ADAPTER_INFO);
      if (bytes > size) {
        ADD_FAILURE() << "scripted records need " << bytes << " bytes, buffer has " << size;
        return ERROR_GEN_FAILURE;
      }
      if (bytes) std::memcpy(buffer, answer.records.data(), bytes);
    }
    return answer.result;
  }

  UINT GetSystemDirectory(char16_t* buffer, UINT size) override {
    calls.push_back("sysdir");
    const size_t n = std::min<size_t>(systemDirectory.size(), size - 1);
    std::copy_n(systemDirectory.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<UINT>(systemDirectory.size());
  }

  CString VolumeRootOf(const CString& directory) override {
    return windowsRoots ? DriveLetterRoot(directory) : directory;
  }

  PlatformResult<DWORD> GetVolumeSerialNumber(const CString& root) override {
    calls.push_back("volume");
    volumeRoots.push_back(root);
    if (!volumeResult) return Fail(PlatformError{0, lastError});
    return volumeSerial;
  }

  void GlobalMemoryStatus(MEMORYSTATUS& status) override {
    calls.push_back("memory");
    status = memory;
  }

  /// What DescribeVirtualization answers; nullopt: the platform's default.
  std::optional<Virtualization> virtualization;

  Virtualization DescribeVirtualization() override {
    return virtualization ? *virtualization : Platform::DescribeVirtualization();
  }

  PlatformResult<CString> GetVersionEx(OSVERSIONINFOW& info) override {
    calls.push_back("version");
    versionRequests.push_back(info);
    if (!versionResult) return Fail(PlatformError{0, lastError});
    const DWORD size = info.dwOSVersionInfoSize;
    info = version;
    info.dwOSVersionInfoSize = size;
    return lastError;
  }

  /// A processor that offers its serial number: "GenuineIntel", signature s with
  /// feature bit 18, and leaf 3 giving ecx and edx.
  void SetSerialProcessor(DWORD s, DWORD ecx, DWORD edx) {
    cpuid[0] = {2, 0x756E6547, 0x6C65746E, 0x49656E69};
    cpuid[1] = {s, 0, 0, 0x40000};
    cpuid[3] = {0, 0, ecx, edx};
  }

  /// An adapter record with the given address length and bytes.
  static IP_ADAPTER_INFO Adapter(UINT length, std::vector<BYTE> bytes) {
    IP_ADAPTER_INFO info{};
    info.AddressLength = length;
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), MAX_ADAPTER_ADDRESS_LENGTH), info.Address);
    return info;
  }
};

/// A machine whose every item is a number a request formats: memory sizes that give
/// fractions, a version with its service pack, a processor signature, a volume serial
/// and one adapter list answer. For tests that the numbers come out alike under every
/// locale.
inline FakePlatform NumberedMachine() {
  FakePlatform machine;
  machine.SetSerialProcessor(0x00000686, 0x89ABCDEF, 0x01234567);
  machine.adapterAnswers.push_back({ERROR_SUCCESS, 0, {FakePlatform::Adapter(6, {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xe5})}});
  machine.volumeSerial = 0xC0FFEE00;
  machine.memory.dwTotalPhys = 4294967295u;
  machine.memory.dwAvailPhys = 1073741824u;
  machine.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  machine.version.dwMajorVersion = 6;
  machine.version.dwMinorVersion = 1;
  machine.version.dwBuildNumber = 7601;
  std::copy_n(u"Service Pack 1", 15, machine.version.szCSDVersion);
  return machine;
}

using testsupport::ScopedPlatform;
