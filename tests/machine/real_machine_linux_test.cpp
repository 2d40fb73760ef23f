// Collect on this machine through the build's own platform.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <vector>

#include "machine/linux/host_linux.h"
#include "machine/platform.h"
#include "machine/machine_tag.h"
#include "machine/virtualization.h"
#include "tests/support/result_matchers.h"
#include "tests/support/scoped_seams.h"

namespace fs = std::filesystem;

namespace {

// Yields an empty string when the file is missing or unreadable, because getline on a failed
// stream leaves the line empty; the callers treat empty as "no value".
std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The address texts of the device-backed interfaces, read from sysfs independently
// of the platform code; empty when there is none.
std::vector<std::string> PhysicalAddresses() {
  std::error_code ec;
  std::vector<std::string> found;
  // With the error_code overload, a missing /sys/class/net ends the loop at once, so the result is
  // an empty list rather than an exception.
  for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
    // Only interfaces with a "device" symlink are backed by hardware; loopback, bridges and other
    // software links have none and are skipped.
    if (!fs::is_symlink(fs::symlink_status(entry.path() / "device", ec))) continue;
    std::string address = ReadFirstLine(entry.path() / "address");  // "02:fc:00:00:00:01"
    // Addresses made only of '0' and ':' are skipped, so an all-zero address never counts as
    // physical.
    if (address.empty() || address.find_first_not_of("0:") == std::string::npos) continue;
    std::string text = address.substr(0, 17);
    // Turns the sysfs form into the tag's form: "02:fc:00:00:00:01" becomes "02-FC-00-00-00-01",
    // the shape the adapter test's pattern expects.
    for (char& c : text) c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    found.push_back(text);
  }
  return found;
}

bool CpuinfoOffersSerialNumber() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind at position 0 is a prefix test, and only the first "flags" line is read; the appended
    // space lets " pn " match even when pn is the line's last flag.
    if (line.rfind("flags", 0) == 0) return (line + " ").find(" pn ") != std::string::npos;
  }
  return false;
}

class RealMachine : public ::testing::Test {
 protected:
  // Every fixture test starts from one Collect into m_tag with a default MachineTag as the
  // request; a failed Collect stops the test before any field is read.
  void SetUp() override { ASSERT_EQ(m_tag.Collect(m_wanted), 1); }

  // Declared first, so the native platform is installed before the tags are built and stays
  // installed until after they are destroyed.
  testsupport::ScopedPlatform m_native{NativePlatform()};
  MachineTag m_wanted;
  MachineTag m_tag;
};

TEST_F(RealMachine, ThreeLinesOfTheFormatsShapes) {
  ASSERT_EQ(m_tag.m_bSystemInfo, 1);
  ASSERT_EQ(m_tag.m_astrSystemInfo.GetSize(), 3);
  // One size figure, two decimals and a unit, for example "3.94 gigabytes".
  const std::string size = R"([0-9]+\.[0-9]{2} (byte|bytes|kilobytes|megabytes|gigabytes))";
  const std::regex memory("^" + size + " Total Physical Memory, " + size + " Avail\\. Physical Memory$");
  const std::regex os(R"(^Linux, v[0-9]+\.[0-9]+\.[0-9]+( [^ ].*)?$)");
  const std::regex processor(
      "^(Original OEM|OverDrive|Dual|unknown) Processor, (386|486|Pentium|P6|unknown) Family, "
      "Model ([0-9]|1[0-5]), Stepping ([0-9]|1[0-5])$");
  const std::string lines[3] = {m_tag.m_astrSystemInfo[0].ToUtf8(), m_tag.m_astrSystemInfo[1].ToUtf8(),
                                m_tag.m_astrSystemInfo[2].ToUtf8()};
  EXPECT_TRUE(std::regex_match(lines[0], memory)) << lines[0];
  // A line starting "0.00 bytes" still fits the shape pattern, so this catches a total memory read
  // as zero.
  EXPECT_EQ(lines[0].rfind("0.00 bytes", 0), std::string::npos) << "total memory reads zero: " << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], os)) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], processor)) << lines[2];
  EXPECT_EQ(m_tag.m_strProcessor, m_tag.m_astrSystemInfo[2]);
}

TEST_F(RealMachine, VersionIsTheKernelReleaseNumbers) {
  utsname name;
  ASSERT_EQ(uname(&name), 0);
  std::smatch m;
  const std::string release = name.release;
  // For a release of "6.5.0-14-generic" the groups give 6, 5 and 0. For "5.10-rc1" there is no
  // third number, so the expected line becomes "Linux, v5.10.0".
  ASSERT_TRUE(std::regex_search(release, m, std::regex(R"(^([0-9]+)\.([0-9]+)(\.([0-9]+))?)"))) << release;
  const std::string expected =
      "Linux, v" + m[1].str() + "." + m[2].str() + "." + (m[4].matched ? m[4].str() : std::string("0"));
  const std::string line = m_tag.m_astrSystemInfo[1].ToUtf8();
  EXPECT_EQ(line.substr(0, expected.size()), expected) << release;
  // After the version there must be either the end of the line or a space. Without this, "v6.5.01"
  // would pass as a prefix match of "v6.5.0".
  EXPECT_TRUE(line.size() == expected.size() || line[expected.size()] == ' ') << line;
}

TEST_F(RealMachine, AdapterIsAPhysicalOneWhenThereIsOne) {
  const std::vector<std::string> physical = PhysicalAddresses();
  // The address shape is checked whether or not the machine has a device-backed adapter.
  if (m_tag.m_bMacAddress) {
    EXPECT_TRUE(std::regex_match(m_tag.m_strMacAddress.ToUtf8(), std::regex("^([0-9A-F]{2}-){5}[0-9A-F]{2}$")))
        << m_tag.m_strMacAddress.ToUtf8();
  } else {
    EXPECT_TRUE(m_tag.m_strMacAddress.IsEmpty());
  }
  if (physical.empty()) {
    std::cout << "[  NOTE    ] no device-backed adapter here; only the shape was checked\n";
    return;
  }
  // Once a device-backed adapter exists, an address must have been sent.
  ASSERT_EQ(m_tag.m_bMacAddress, 1);
  // The permanent address is sent, which sysfs does not show; where a card's current
  // address differs from it this check says nothing, and tells so.
  if (std::find(physical.begin(), physical.end(), m_tag.m_strMacAddress.ToUtf8()) == physical.end()) {
    std::cout << "[  NOTE    ] the address sent is no device's current address: a permanent one?\n";
    return;
  }
  SUCCEED();
}

TEST_F(RealMachine, VolumeSerialIsANonzeroSignedDecimal) {
  if (!m_tag.m_bVolumeSerial) {
    EXPECT_TRUE(m_tag.m_strVolumeSerial.IsEmpty());
    return;
  }
  // An optional minus sign, no leading zero and at most ten digits is the decimal shape of a
  // nonzero 32-bit signed value, for example "-1234567890".
  EXPECT_TRUE(std::regex_match(m_tag.m_strVolumeSerial.ToUtf8(), std::regex("^-?[1-9][0-9]{0,9}$")))
      << m_tag.m_strVolumeSerial.ToUtf8();
}

TEST_F(RealMachine, SerialNumberOnlyWhereTheProcessorOffersOne) {
  // Without the pn flag, no processor serial may be claimed or filled in.
  if (!CpuinfoOffersSerialNumber()) {
    EXPECT_EQ(m_tag.m_bCpuSerial, 0);
    EXPECT_TRUE(m_tag.m_strCpuSerial.IsEmpty());
    return;
  }
  EXPECT_TRUE(std::regex_match(m_tag.m_strCpuSerial.ToUtf8(), std::regex("^-?[0-9]+-[0-9]+-0$")));
}

TEST_F(RealMachine, IdentifiersAreTheSameOnASecondCollect) {
  // A fresh tag with the same request. The memory line is left out of the comparison because
  // available memory changes between calls.
  MachineTag again;
  ASSERT_EQ(again.Collect(m_wanted), 1);
  EXPECT_EQ(again.m_bCpuSerial, m_tag.m_bCpuSerial);
  EXPECT_EQ(again.m_strCpuSerial, m_tag.m_strCpuSerial);
  EXPECT_EQ(again.m_strMacAddress, m_tag.m_strMacAddress);
  EXPECT_EQ(again.m_strVolumeSerial, m_tag.m_strVolumeSerial);
  EXPECT_EQ(again.m_astrSystemInfo[1], m_tag.m_astrSystemInfo[1]);
  EXPECT_EQ(again.m_astrSystemInfo[2], m_tag.m_astrSystemInfo[2]);
}

// The adapter list's answer as the system's result code.
DWORD Code(const PlatformResult<>& answer) { return answer ? ERROR_SUCCESS : answer.error().code; }

// The call returns the full length, 8, even when the buffer is too small. A 4-unit buffer receives
// 3 characters plus the terminator, "/us".
TEST(NativePlatform, SystemDirectoryIsCutToTheBuffer) {
  Platform& native = NativePlatform();
  char16_t full[200];
  const UINT length = native.GetSystemDirectory(full, 200);
  EXPECT_EQ(std::u16string(full), u"/usr/lib");
  EXPECT_EQ(length, 8u);
  EXPECT_TRUE(fs::is_directory("/usr/lib"));
  char16_t small[4];
  EXPECT_EQ(native.GetSystemDirectory(small, 4), 8u);
  EXPECT_EQ(std::u16string(small), u"/us");
}

// The permanent address through ethtool, which older kernels leave to it: a card
// whose address was never changed (addr_assign_type 0) reports that address, a
// software link none.
TEST(NativePlatform, EthtoolGivesThePermanentAddress) {
  std::error_code ec;
  int cards = 0;
  for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
    const std::string name = entry.path().filename().string();
    // A failed lookup becomes an empty vector, so its text stays empty.
    const std::vector<BYTE> permanent = EthtoolPermanentAddress(name).value_or(std::vector<BYTE>{});
    std::string text;
    for (BYTE b : permanent) {
      char hex[4];
      // The first byte is written without a colon and each later one with a leading colon, in
      // lower case, which is the same form sysfs's address file uses.
      std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : ":%02x", b);
      text += hex;
    }
    const bool device = fs::is_symlink(fs::symlink_status(entry.path() / "device", ec));
    if (device && ReadFirstLine(entry.path() / "addr_assign_type") == "0") {
      EXPECT_EQ(text, ReadFirstLine(entry.path() / "address")) << name;
      ++cards;
    } else if (!device) {
      // A software link passes with an empty or all-zero address.
      EXPECT_EQ(text.find_first_not_of("0:"), std::string::npos) << name << ": " << text;
    }
  }
  EXPECT_THAT(EthtoolPermanentAddress("no-such-link"), FailedWith(testing::Field(&HostError::kind, ErrorKind::absent)));
  if (cards == 0) std::cout << "[  NOTE    ] no card with its own address here; only software links were asked\n";
}

TEST(NativePlatform, AdapterListAsksForRoomThenFills) {
  Platform& native = NativePlatform();
  DWORD size = 0;
  // A null buffer with size 0 is a size query. ERROR_NO_DATA means no adapter has a hardware
  // address.
  const DWORD first = Code(native.GetAdaptersInfo(nullptr, size));
  if (first == ERROR_NO_DATA) GTEST_SKIP() << "no adapter with a hardware address here";
  ASSERT_EQ(first, ERROR_BUFFER_OVERFLOW);
  ASSERT_GT(size, 0u);
  // The records are fixed-size and packed, so the loop below steps by sizeof record. memcpy avoids
  // reading a struct from a BYTE buffer that may not be aligned for it.
  ASSERT_EQ(size % sizeof(IP_ADAPTER_INFO), 0u);
  std::vector<BYTE> buffer(size);
  ASSERT_EQ(Code(native.GetAdaptersInfo(buffer.data(), size)), ERROR_SUCCESS);
  IP_ADAPTER_INFO record;
  for (size_t offset = 0; offset < size; offset += sizeof record) {
    std::memcpy(&record, buffer.data() + offset, sizeof record);
    EXPECT_GT(record.AddressLength, 0u) << record.AdapterName;
    EXPECT_STRNE(record.AdapterName, "lo");
  }
}

}  // namespace

namespace {

// The answer against what the kernel and the container managers show by other means:
// /proc/cpuinfo's "hypervisor" flag and the marker files.
TEST(RealMachineVirtualization, AgreesWithCpuinfoAndTheMarkers) {
  const Virtualization v = NativePlatform().DescribeVirtualization();
  std::cout << VirtualizationLine(v) << '\n';
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  bool flags = false;
  bool hypervisor = false;
  while (std::getline(cpuinfo, line)) {
    // Only the first "flags" line is read. When there is no such line at all, neither flag check
    // below applies.
    if (line.rfind("flags", 0) != 0) continue;
    flags = true;
    hypervisor = (line + ' ').find(" hypervisor ") != std::string::npos;
    break;
  }
  // The container marker files decide the answer ahead of the hypervisor flag.
  if (fs::exists("/run/.containerenv") || fs::exists("/.dockerenv")) {
    EXPECT_EQ(v.kind, Virtualization::Kind::container);
  } else if (flags && hypervisor) {
    // A container may itself run inside a virtual machine, so with the hypervisor flag either
    // answer is accepted.
    EXPECT_TRUE(v.kind == Virtualization::Kind::vm || v.kind == Virtualization::Kind::container);
  } else if (flags) {
    EXPECT_NE(v.kind, Virtualization::Kind::vm);
  }
  // Only when the Docker marker is the sole marker must the product be named "docker".
  if (fs::exists("/.dockerenv") && !fs::exists("/run/.containerenv") && !fs::exists("/run/systemd/container")) {
    EXPECT_EQ(v.what, "docker");
  }
}

}  // namespace
