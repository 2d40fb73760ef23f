// Collect on Windows through the real Win32 calls, checked against what the machine
// says by other means. Under Wine, Windows' view of the machine comes from the Linux
// host, so the host's own files (reached through drive Z:) and the prefix's give the
// figures to expect; on a real Windows those checks are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "machine/platform.h"
#include "machine/machine_tag.h"
#include "machine/system_snapshot.h"
#include "machine/win32/calls_win32.h"
#include "tests/machine/memory_status_win32.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/system_calls_win32.h"

namespace fs = std::filesystem;

namespace {

const fs::path kHostRoot = "Z:/";

bool UnderWine() {
  std::error_code ec;
  return fs::exists(kHostRoot / "proc" / "self", ec) && fs::exists(kHostRoot / "sys" / "class" / "net", ec);
}

std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// "key : value" lines of a /proc file; the first occurrence of each key.
std::map<std::string, std::string> ProcFields(const fs::path& path) {
  std::map<std::string, std::string> fields;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t"));
      s.erase(s.find_last_not_of(" \t") + 1);
      return s;
    };
    fields.emplace(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return fields;
}

std::string AddressText(std::string address) {
  address = address.substr(0, 17);
  for (char& c : address) c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return address;
}

class RealWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    m_wanted.m_bCpuSerial = m_wanted.m_bSystemInfo = m_wanted.m_bMacAddress = m_wanted.m_bVolumeSerial = 1;
  }

  testsupport::ScopedPlatform m_native{NativePlatform()};
  MachineTag m_wanted;
};

// Windows 7 Service Pack 1 is what Wine's default prefix reports; the platform id
// is Windows' own (2, the NT family), not a Linux stand-in.
TEST_F(RealWindows, OperatingSystemLineIsWhatWindowsReports) {
  MachineTag tag;
  ASSERT_EQ(tag.Collect(m_wanted), 1);
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 3);
  if (!UnderWine()) {
    EXPECT_TRUE(std::regex_match(tag.m_astrSystemInfo[1].ToUtf8(),
                                 std::regex(R"(^Windows NT/2000, v[0-9]+\.[0-9]+\.[0-9]+( .+)?$)")));
    return;
  }
  EXPECT_EQ(tag.m_astrSystemInfo[1], u"Windows NT/2000, v6.1.7601 Service Pack 1");
}

// The serial of the drive that holds the system folder (C:), not of the drive the
// program runs from (Z:). Wine takes a drive's serial from .windows-serial in its
// root; the test prefix gives C: one with the top bit set (cmake/wine-prefix.sh).
TEST_F(RealWindows, VolumeSerialIsTheSystemDrives) {
  char16_t directory[200] = {};
  Platform::Current().GetSystemDirectory(directory, 200);
  EXPECT_EQ(std::u16string(directory).substr(0, 3), u"C:\\");
  const std::string serial = ReadFirstLine("C:/.windows-serial");
  if (!UnderWine() || serial.empty()) GTEST_SKIP() << "no drive serial set by the test prefix";
  const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoul(serial, nullptr, 16)));
  MachineTag tag;
  ASSERT_EQ(tag.Collect(m_wanted), 1);
  ASSERT_EQ(tag.m_bVolumeSerial, 1);
  EXPECT_EQ(tag.m_strVolumeSerial.ToUtf8(), std::to_string(expected));
}

// The first adapter in the order GetAdaptersInfo lists them. Wine lists the host's
// interfaces by index, loopback left out; no adapter is preferred over another.
TEST_F(RealWindows, AdapterIsTheFirstListed) {
  if (!UnderWine()) GTEST_SKIP() << "the adapter order is checked against Wine's host";
  long bestIndex = LONG_MAX;
  std::string first;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kHostRoot / "sys" / "class" / "net", ec)) {
    if (entry.path().filename() == "lo") continue;
    const long index = std::stol(ReadFirstLine(entry.path() / "ifindex"));
    if (index < bestIndex) {
      bestIndex = index;
      first = AddressText(ReadFirstLine(entry.path() / "address"));
    }
  }
  MachineTag tag;
  ASSERT_EQ(tag.Collect(m_wanted), 1);
  if (first.empty()) {
    EXPECT_EQ(tag.m_bMacAddress, 0);
    return;
  }
  ASSERT_EQ(tag.m_bMacAddress, 1);
  EXPECT_EQ(tag.m_strMacAddress.ToUtf8(), first);
}

// The memory line holds the total as this process's own GlobalMemoryStatus gives
// it, cut to the 32-bit figure. A 64-bit program is given the host's total; a 32-bit
// one what Windows gives a 32-bit process (under Wine here 2.15 gigabytes on a host
// with more), and the line carries that figure untouched.
TEST_F(RealWindows, MemoryLineHoldsTheTotalIn32Bits) {
  const std::uint64_t own = testwin32::OwnGlobalMemoryStatus().totalPhys;
  if (UnderWine()) {
    const auto meminfo = ProcFields(kHostRoot / "proc" / "meminfo");
    ASSERT_TRUE(meminfo.count("MemTotal"));
    const unsigned long long total = std::stoull(meminfo.at("MemTotal")) * 1024ull;
    // As the line shows each: Wine's total may lie a page off the kernel's.
    const auto text = [](std::uint64_t bytes) {
      CString shown;
      FormatByteCount(static_cast<DWORD>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFull)), shown);
      return shown.ToUtf8();
    };
    if (sizeof(void*) == 8) {
      EXPECT_EQ(text(own), text(total));
    } else {
      EXPECT_LE(own, total);
    }
  }
  CString expected;
  FormatByteCount(static_cast<DWORD>(std::min<std::uint64_t>(own, 0xFFFFFFFFull)), expected);
  MachineTag tag;
  ASSERT_EQ(tag.Collect(m_wanted), 1);
  EXPECT_EQ(tag.m_astrSystemInfo[0].Left(expected.GetLength() + 1), expected + u" ")
      << tag.m_astrSystemInfo[0].ToUtf8();
}

// Family, model and stepping from CPUID leaf 1, as the host's kernel read them.
TEST_F(RealWindows, ProcessorLineFromTheSignature) {
  if (!UnderWine()) GTEST_SKIP() << "the processor is checked against Wine's host";
  const auto cpu = ProcFields(kHostRoot / "proc" / "cpuinfo");
  if (!cpu.count("cpu family") || !cpu.count("model") || !cpu.count("stepping")) GTEST_SKIP() << "not an x86 host";
  const int family = std::stoi(cpu.at("cpu family"));
  const int baseFamily = std::min(family, 15);
  const int model = std::stoi(cpu.at("model")) & 0xF;
  const char* names[16] = {"unknown", "unknown", "unknown", "386", "486", "Pentium", "P6", "unknown",
                           "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown", "unknown"};
  std::ostringstream expected;
  expected << " Processor, " << names[baseFamily] << " Family, Model " << model << ", Stepping "
           << std::stoi(cpu.at("stepping"));
  MachineTag tag;
  ASSERT_EQ(tag.Collect(m_wanted), 1);
  const std::string line = tag.m_astrSystemInfo[2].ToUtf8();
  EXPECT_NE(line.find(expected.str()), std::string::npos) << line << " vs" << expected.str();
  EXPECT_EQ(tag.m_strProcessor, tag.m_astrSystemInfo[2]);
  if (cpu.count("vendor_id") && cpu.at("vendor_id") != "GenuineIntel") {
    EXPECT_EQ(tag.m_bCpuSerial, 0);
    EXPECT_TRUE(tag.m_strCpuSerial.IsEmpty());
  }
}

// The adapter list's answer as the system's result code.
DWORD Code(const PlatformResult<>& answer) { return answer ? ERROR_SUCCESS : answer.error().code; }

// The Windows call's buffer-and-size protocol, answered in the class library's layout.
TEST(NativeWindowsPlatform, AdapterListAsksForRoomThenFills) {
  Platform& native = NativePlatform();
  DWORD size = 0;
  const DWORD first = Code(native.GetAdaptersInfo(nullptr, size));
  if (first == ERROR_NO_DATA) GTEST_SKIP() << "no adapter here";
  ASSERT_EQ(first, ERROR_BUFFER_OVERFLOW);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> buffer(size);
  DWORD small = size - 1;
  EXPECT_EQ(Code(native.GetAdaptersInfo(buffer.data(), small)), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(small, size);
  ASSERT_EQ(Code(native.GetAdaptersInfo(buffer.data(), size)), ERROR_SUCCESS);
  // The records lie one after the other from the buffer's start, within the size given.
  size_t count = 0;
  for (const BYTE* at = buffer.data(); at; ++count) {
    ASSERT_EQ(at, buffer.data() + count * sizeof(IP_ADAPTER_INFO));
    ASSERT_LE(at + sizeof(IP_ADAPTER_INFO), buffer.data() + size);
    IP_ADAPTER_INFO record;
    std::memcpy(&record, at, sizeof record);
    EXPECT_LE(record.AddressLength, 8u);
    at = reinterpret_cast<const BYTE*>(record.Next);
  }
  EXPECT_GE(count, 1u);
}

// What reaches Windows' own GetAdaptersInfo for one adapter probe: first the probe's
// 648 bytes, at most once more the size Windows asked for, never a third call, on a
// machine scripted in Windows' own records (a 10-adapter list does not fit 648 bytes
// in either width's records, nor the probe's second buffer in ours).
TEST(NativeWindowsPlatform, TheProbeCallsWindowsAtMostTwice) {
  struct Case {
    const char* what;
    syscalls::AdapterMachine machine;
    bool found;
    size_t calls;  // 0: one, or two when the first overflowed
  };
  const Case cases[] = {
      {"one adapter", {1, 0, 0}, true, 0},
      {"ten adapters", {10, 240, 0}, true, 2},
      {"twelve adapters, no room asked beyond the records", {12, 0, 0}, true, 2},
      {"a list that grows between the two calls", {10, 240, 1}, false, 2},
      {"no adapter", {0, 0, 0}, false, 1},
  };
  testsupport::ScopedPlatform native(NativePlatform());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    syscalls::SystemCalls windows;
    ASSERT_TRUE(windows.Sees("GetAdaptersInfo"));
    windows.adapters = c.machine;
    MachineTag tag;
    EXPECT_EQ(tag.ReadMacAddress(), c.found ? 1 : 0);
    EXPECT_EQ(tag.m_bMacAddress, c.found ? 1 : 0);
    if (c.found) {
      EXPECT_EQ(tag.m_strMacAddress, syscalls::AdapterMachineAddress(1));
    }

    const std::vector<syscalls::AdapterListCall>& calls = windows.adapterLists;
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls[0].buffer);
    EXPECT_EQ(calls[0].sizeOffered, 648u);
    const bool overflowed = calls[0].result == ERROR_BUFFER_OVERFLOW;
    ASSERT_EQ(calls.size(), c.calls ? c.calls : overflowed ? 2u : 1u);
    if (calls.size() == 2) {
      ASSERT_TRUE(overflowed);
      EXPECT_EQ(calls[1].sizeOffered, calls[0].sizeAfter);
      EXPECT_EQ(calls[1].result, c.found ? ERROR_SUCCESS : ERROR_BUFFER_OVERFLOW);
    }
  }
}

// The same for the machine at hand, the calls handed on to Windows itself.
TEST_F(RealWindows, TheAdapterProbeCallsWindowsAtMostTwice) {
  syscalls::SystemCalls windows;
  ASSERT_TRUE(windows.Sees("GetAdaptersInfo"));
  MachineTag tag;
  const int found = tag.ReadMacAddress();
  const std::vector<syscalls::AdapterListCall>& calls = windows.adapterLists;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].sizeOffered, 648u);
  ASSERT_LE(calls.size(), 2u);
  if (calls.size() == 2) {
    ASSERT_EQ(calls[0].result, ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(calls[1].sizeOffered, calls[0].sizeAfter);
  }
  EXPECT_EQ(found, calls.back().result == ERROR_SUCCESS ? 1 : 0);
  // TALVENOR_EXPECT_ADAPTERS: the number of adapters the machine was made with.
  if (const char* expected = std::getenv("TALVENOR_EXPECT_ADAPTERS")) {
    const unsigned count = static_cast<unsigned>(std::stoul(expected));
    ASSERT_EQ(found, 1);
    EXPECT_EQ(calls.size(), count * win32::kAdapterRecordSize > 648 ? 2u : 1u) << count << " adapters";
  }
}

// A failing call leaves the system's words for why; a call that works, none.
TEST(NativeWindowsPlatform, FailuresSayWhy) {
  Platform& native = NativePlatform();
  const PlatformResult<DWORD> serial = native.GetVolumeSerialNumber(u"Q:\\");
  if (serial) GTEST_SKIP() << "this machine has a drive Q:";
  EXPECT_FALSE(serial.error().message.IsEmpty());
  OSVERSIONINFOW info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  const PlatformResult<CString> version = native.GetVersionEx(info);
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->IsEmpty()) << version->ToUtf8();
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

TEST(NativeWindowsPlatform, VolumeRootIsTheDriveLetterRoot) {
  EXPECT_EQ(NativePlatform().VolumeRootOf(u"C:\\windows\\system32"), u"C:\\");
}

}  // namespace
