#include "machine/system_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fake_platform.h"

namespace {

std::string Utf8(const CString& s) { return s.ToUtf8(); }

// Takes a snapshot from the fake.
SystemSnapshot Snap(FakePlatform& fake) {
  ScopedPlatform scope(fake);
  SystemSnapshot snapshot;
  TakeSystemSnapshot(snapshot);
  return snapshot;
}

TEST(FormatByteCount, UnitFollowsTheRawCount) {
  struct Case {
    DWORD count;
    const char* text;
  } cases[] = {
      {0, "0.00 bytes"},
      {1, "1.00 byte"},
      {2, "2.00 bytes"},
      {999, "999.00 bytes"},
      {1000, "1.00 kilobytes"},
      {1500, "1.50 kilobytes"},
      {999999, "1000.00 kilobytes"},
      {1000000, "1.00 megabytes"},
      {999999999, "1000.00 megabytes"},
      {1000000000, "1.00 gigabytes"},
      {2147483648u, "2.15 gigabytes"},
      {4294967295u, "4.29 gigabytes"},
  };
  for (const auto& c : cases) {
    CString text = u"previous";
    FormatByteCount(c.count, text);
    EXPECT_EQ(Utf8(text), c.text) << c.count;
  }
}

TEST(SystemSnapshot, MemoryLine) {
  struct Case {
    DWORD total;
    DWORD avail;
    const char* line;
  } cases[] = {
      {536870912, 268435456, "536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory"},
      {0xFFFFFFFF, 1, "4.29 gigabytes Total Physical Memory, 1.00 byte Avail. Physical Memory"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.memory = {c.total, c.avail};
    CString line;
    Snap(fake).FormatMemoryText(line);
    EXPECT_EQ(Utf8(line), c.line);
  }
}

// The operating-system line of a snapshot taken where the version call answers so.
std::string OsLine(DWORD platformId, DWORD major, DWORD minor, DWORD build, const std::u16string& csd) {
  FakePlatform fake;
  fake.version.dwPlatformId = platformId;
  fake.version.dwMajorVersion = major;
  fake.version.dwMinorVersion = minor;
  fake.version.dwBuildNumber = build;
  std::copy(csd.begin(), csd.end(), fake.version.szCSDVersion);
  CString line;
  Snap(fake).FormatOsText(line);
  return Utf8(line);
}

TEST(SystemSnapshot, OperatingSystemLine) {
  struct Case {
    DWORD platformId;
    DWORD major, minor, build;
    const char16_t* csd;
    const char* line;
  } cases[] = {
      // The 95/98 family takes its version from the build number alone.
      {VER_PLATFORM_WIN32_WINDOWS, 9, 9, 0x040A07CE, u"", "Windows 95/98, v4.10.1998"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A08AE, u" A", "Windows 95/98, v4.10.2222  A"},
      {VER_PLATFORM_WIN32_NT, 5, 1, 2600, u"Service Pack 3", "Windows NT/2000, v5.1.2600 Service Pack 3"},
      {VER_PLATFORM_WIN32_NT, 10, 0, 19045, u"", "Windows NT/2000, v10.0.19045"},
      {VER_PLATFORM_LINUX, 6, 1, 0, u"Debian GNU/Linux 12 (bookworm)", "Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)"},
      {VER_PLATFORM_LINUX, 6, 18, 44, u"", "Linux, v6.18.44"},
      // Unrecognised ids store nothing, whatever the other fields hold.
      {VER_PLATFORM_WIN32s, 5, 1, 2600, u"Service Pack 3", "Windows 95/98, v0.0.0"},
      {3, 5, 1, 2600, u"Service Pack 3", "Windows 95/98, v0.0.0"},
      {0xFFFFFFFF, 5, 1, 2600, u"x", "Windows 95/98, v0.0.0"},
  };
  for (const auto& c : cases) {
    const std::string line = OsLine(c.platformId, c.major, c.minor, c.build, c.csd);
    EXPECT_EQ(line, c.line) << "platform id " << c.platformId;
  }
}

// The maker's tools are told every form the operating-system line takes: the
// README's section on reading requests shows a line of each platform family.
TEST(SystemSnapshot, TheReadmeShowsEveryFormOfTheOperatingSystemLine) {
  std::ifstream in(std::string(TALVENOR_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in) << "README.md not found";
  const std::string readme{std::istreambuf_iterator<char>(in), {}};
  const size_t begin = readme.find("\n## Reading requests\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  struct Case {
    DWORD platformId;
    DWORD major, minor, build;
    const char16_t* csd;
  } cases[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0x040A07CE, u""},
      {VER_PLATFORM_WIN32_NT, 10, 0, 19045, u"Service Pack 3"},
      {VER_PLATFORM_LINUX, 6, 18, 44, u"Debian GNU/Linux 12 (bookworm)"},
  };
  for (const auto& c : cases) {
    const std::string line = OsLine(c.platformId, c.major, c.minor, c.build, c.csd);
    EXPECT_NE(section.find('"' + line + '"'), std::string::npos) << line;
  }
}

// The memory line's figures stop at the largest 32-bit count; the README's section
// on reading requests and the manual pages of the three programs say where, in the
// line's own words, so that nobody takes 4.29 gigabytes for the machine's memory.
TEST(SystemSnapshot, TheReadmeAndTheManualPagesSayWhereTheMemoryLineStops) {
  CString ceiling;
  FormatByteCount(0xFFFFFFFFu, ceiling);
  const std::string words = Utf8(ceiling);
  const auto read = [](const std::string& relative) {
    std::ifstream in(std::string(TALVENOR_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in) << relative << " not found";
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const std::string readme = read("README.md");
  const size_t begin = readme.find("\n## Reading requests\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  EXPECT_NE(section.find('"' + words + '"'), std::string::npos) << "README.md, Reading requests";
  for (const char* page : {"packaging/talvenor.1.in", "packaging/talvenor-request.1.in", "packaging/talvenor-read.1.in"}) {
    EXPECT_NE(read(page).find("\"" + words + "\""), std::string::npos) << page;
  }
}

TEST(SystemSnapshot, FailedVersionCallReadsAsZeroVersion) {
  FakePlatform fake;
  fake.versionResult = FALSE;
  CString line;
  Snap(fake).FormatOsText(line);
  EXPECT_EQ(Utf8(line), "Windows 95/98, v0.0.0");
}

TEST(SystemSnapshot, ProcessorLine) {
  struct Case {
    DWORD signature;
    const char* line;
  } cases[] = {
      {0x00000686, "Original OEM Processor, P6 Family, Model 8, Stepping 6"},
      {0x000106A5, "Original OEM Processor, P6 Family, Model 10, Stepping 5"},  // extended model ignored
      {0x00A20F10, "Original OEM Processor, unknown Family, Model 1, Stepping 0"},
      {0x00001632, "OverDrive Processor, P6 Family, Model 3, Stepping 2"},
      {0x00002543, "Dual Processor, Pentium Family, Model 4, Stepping 3"},
      {0x00003435, "unknown Processor, 486 Family, Model 3, Stepping 5"},
      {0x00000300, "Original OEM Processor, 386 Family, Model 0, Stepping 0"},
      {0x00000000, "Original OEM Processor, unknown Family, Model 0, Stepping 0"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.cpuid[1] = {c.signature, 0, 0, 0};
    CString line;
    Snap(fake).FormatProcessorText(line);
    EXPECT_EQ(Utf8(line), c.line) << std::hex << c.signature;
  }
}

TEST(SystemSnapshot, AsksMemoryThenVersionThenLeafOneOnly) {
  FakePlatform fake;
  Snap(fake);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"memory", "version", "cpuid 1"}));
}

TEST(SystemSnapshot, VersionRequestIsZeroedWithItsSize) {
  FakePlatform fake;
  Snap(fake);
  ASSERT_EQ(fake.versionRequests.size(), 1u);
  const OSVERSIONINFOW& request = fake.versionRequests[0];
  EXPECT_EQ(request.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(sizeof request, 276u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
  for (size_t i = sizeof request.dwOSVersionInfoSize; i < sizeof request; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(SystemSnapshot, EveryFieldStartsFromZero) {
  FakePlatform fake;
  fake.version.dwPlatformId = 7;
  fake.version.dwMajorVersion = 5;
  SystemSnapshot snapshot;
  std::memset(&snapshot, 0xAB, sizeof snapshot);
  {
    ScopedPlatform scope(fake);
    TakeSystemSnapshot(snapshot);
  }
  SystemSnapshot zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&snapshot, &zero, sizeof zero), 0);
}

TEST(SystemSnapshot, UnterminatedServicePackTextIsCutTo127) {
  FakePlatform fake;
  fake.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  fake.version.dwMajorVersion = 5;
  fake.version.dwMinorVersion = 1;
  fake.version.dwBuildNumber = 2600;
  std::fill(std::begin(fake.version.szCSDVersion), std::end(fake.version.szCSDVersion), u'x');
  const SystemSnapshot snapshot = Snap(fake);
  EXPECT_EQ(snapshot.m_szCSDVersion[127], 0);
  CString line;
  snapshot.FormatOsText(line);
  EXPECT_EQ(Utf8(line), "Windows NT/2000, v5.1.2600 " + std::string(127, 'x'));
}

TEST(SystemSnapshot, FormattersReplaceTheText) {
  SystemSnapshot snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  CString text = u"left over";
  snapshot.FormatOsText(text);
  EXPECT_EQ(Utf8(text), "Windows 95/98, v0.0.0");
  snapshot.FormatMemoryText(text);
  EXPECT_EQ(Utf8(text), "0.00 bytes Total Physical Memory, 0.00 bytes Avail. Physical Memory");
}

}  // namespace
