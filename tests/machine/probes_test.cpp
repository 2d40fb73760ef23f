#include "machine/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/support/fake_platform.h"
#include "machine/machine_tag.h"

namespace {

using Calls = std::vector<std::string>;
std::string Utf8(const CString& s) { return s.ToUtf8(); }

// ---- processor serial number ----

TEST(CpuSerial, TextFromSignatureAndLeafThree) {
  struct Case {
    DWORD s, l, m;
    const char* text;
  } cases[] = {
      {0x00000686, 0x55667788, 0x11223344, "2005419142-21862-0"},
      {0x00000686, 0x1234ABCD, 0x11223344, "-1412610938-4660-0"},  // bit 15 of L set: negative
      // Only the low byte of S and of M count; the third number is always 0.
      {0xFFFFFF10, 0x00000000, 0xFFFFFF01, "272-0-0"},
      {0x00000010, 0xFFFF0000, 0, "16-65535-0"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.SetSerialProcessor(c.s, c.l, c.m);
    ScopedPlatform scope(fake);
    MachineTag tag;
    EXPECT_EQ(tag.ReadCpuSerial(), 1);
    EXPECT_EQ(tag.m_bCpuSerial, 1);
    EXPECT_EQ(Utf8(tag.m_strCpuSerial), c.text);
    EXPECT_EQ(fake.calls, (Calls{"cpuid 0", "cpuid 1", "cpuid 1", "cpuid 3"}));
  }
}

TEST(CpuSerial, AbsentWithoutTheFeature) {
  struct Case {
    const char* what;
    CpuidRegisters leaf0;
    CpuidRegisters leaf1;
    Calls calls;
  } cases[] = {
      {"AuthenticAMD", {1, 0x68747541, 0x444D4163, 0x69746E65}, {0x686, 0, 0, 0x40000}, {"cpuid 0"}},
      {"vendor differs in EBX only", {1, 0x756E6548, 0x6C65746E, 0x49656E69}, {0x686, 0, 0, 0x40000}, {"cpuid 0"}},
      {"feature bit 18 clear", {2, 0x756E6547, 0x6C65746E, 0x49656E69}, {0x686, 0, 0, 0xFFFBFFFF}, {"cpuid 0", "cpuid 1"}},
      // 0x180 AND 0x670 is 0 although its family and model are nonzero.
      {"signature AND 0x670 zero", {2, 0x756E6547, 0x6C65746E, 0x49656E69}, {0x180, 0, 0, 0x40000}, {"cpuid 0", "cpuid 1"}},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.cpuid[0] = c.leaf0;
    fake.cpuid[1] = c.leaf1;
    fake.cpuid[3] = {0, 0, 0x55667788, 0x11223344};
    ScopedPlatform scope(fake);
    MachineTag tag;
    tag.m_strCpuSerial = u"stale";
    EXPECT_EQ(tag.ReadCpuSerial(), 0) << c.what;
    EXPECT_EQ(tag.m_bCpuSerial, 0) << c.what;
    EXPECT_TRUE(tag.m_strCpuSerial.IsEmpty()) << c.what;
    EXPECT_EQ(fake.calls, c.calls) << c.what;
  }
}

TEST(CpuSerial, GetCpuSerialTextEmptiesOnFalse) {
  FakePlatform fake;
  ScopedPlatform scope(fake);
  CString text = u"old";
  EXPECT_FALSE(GetCpuSerialText(text));
  EXPECT_TRUE(text.IsEmpty());
}

// ---- adapter address ----

TEST(AdapterAddress, TextOfTheFirstRecord) {
  struct Case {
    UINT length;
    std::vector<BYTE> bytes;
    const char* text;
  } cases[] = {
      {6, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "00-1A-2B-3C-4D-5E"},
      {4, {0x0a, 0x0b, 0x0c, 0x0d, 0xee, 0xff}, "0A-0B-0C-0D-00-00"},
      {0, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "00-00-00-00-00-00"},
      {8, {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x08}, "A1-B2-C3-D4-E5-F6"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.adapterAnswers.push_back({ERROR_SUCCESS, 0, {FakePlatform::Adapter(c.length, c.bytes)}});
    ScopedPlatform scope(fake);
    MachineTag tag;
    EXPECT_EQ(tag.ReadMacAddress(), 1) << c.text;
    EXPECT_EQ(tag.m_bMacAddress, 1);
    EXPECT_EQ(Utf8(tag.m_strMacAddress), c.text);
    EXPECT_EQ(fake.adapterSizes, std::vector<DWORD>{648});
  }
}

TEST(AdapterAddress, RetriesOnceWithTheSizeAskedFor) {
  const DWORD needed = 3 * sizeof(IP_ADAPTER_INFO);
  FakePlatform fake;
  fake.adapterAnswers.push_back({ERROR_BUFFER_OVERFLOW, needed, {}});
  fake.adapterAnswers.push_back({ERROR_SUCCESS,
                                 0,
                                 {FakePlatform::Adapter(6, {0x02, 0xfc, 0, 0, 0, 0x01}),
                                  FakePlatform::Adapter(6, {0x2a, 0x1d, 0xfb, 0xbb, 0x1a, 0x91}),
                                  FakePlatform::Adapter(6, {0x52, 0xf7, 0xe9, 0x19, 0xfe, 0xca})}});
  ScopedPlatform scope(fake);
  MachineTag tag;
  EXPECT_EQ(tag.ReadMacAddress(), 1);
  EXPECT_EQ(Utf8(tag.m_strMacAddress), "02-FC-00-00-00-01");
  EXPECT_EQ(fake.adapterSizes, (std::vector<DWORD>{648, needed}));
}

TEST(AdapterAddress, FailsWithoutWritingTheText) {
  struct Case {
    const char* what;
    std::deque<FakePlatform::AdapterAnswer> answers;
    size_t calls;
  } cases[] = {
      // A third call would be a failure of the fake itself.
      {"too small twice", {{ERROR_BUFFER_OVERFLOW, 2000, {}}, {ERROR_BUFFER_OVERFLOW, 4000, {}}}, 2},
      {"no adapters", {{ERROR_NO_DATA, 0, {}}}, 1},
      {"too small, then failure", {{ERROR_BUFFER_OVERFLOW, 2000, {}}, {ERROR_GEN_FAILURE, 0, {}}}, 2},
  };
  for (auto& c : cases) {
    FakePlatform fake;
    fake.adapterAnswers = c.answers;
    ScopedPlatform scope(fake);
    MachineTag tag;
    EXPECT_EQ(tag.ReadMacAddress(), 0) << c.what;
    EXPECT_EQ(tag.m_bMacAddress, 0) << c.what;
    EXPECT_TRUE(tag.m_strMacAddress.IsEmpty()) << c.what;
    EXPECT_EQ(fake.adapterSizes.size(), c.calls) << c.what;
  }
}

TEST(AdapterAddress, BytesAreZeroWhateverTheOutcome) {
  for (DWORD result : {ERROR_SUCCESS, ERROR_NO_DATA}) {
    FakePlatform fake;
    fake.adapterAnswers.push_back({result, 0, {FakePlatform::Adapter(2, {0x11, 0x22})}});
    ScopedPlatform scope(fake);
    BYTE address[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(GetFirstAdapterAddress(address), result == ERROR_SUCCESS ? 1 : 0);
    const BYTE expected[6] = {static_cast<BYTE>(result == ERROR_SUCCESS ? 0x11 : 0),
                              static_cast<BYTE>(result == ERROR_SUCCESS ? 0x22 : 0), 0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(address, address + 6), std::vector<BYTE>(expected, expected + 6)) << result;
  }
}

// ---- volume serial number ----

TEST(VolumeSerial, SignedDecimalOfTheSerial) {
  struct Case {
    DWORD serial;
    const char* text;
  } cases[] = {
      {0x12345678, "305419896"},
      {0xC0FFEE00, "-1056969216"},
      {0x80000000, "-2147483648"},
      {0x00000001, "1"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.volumeSerial = c.serial;
    ScopedPlatform scope(fake);
    MachineTag tag;
    EXPECT_EQ(tag.ReadVolumeSerial(), 1);
    EXPECT_EQ(tag.m_bVolumeSerial, 1);
    EXPECT_EQ(Utf8(tag.m_strVolumeSerial), c.text);
  }
}

TEST(VolumeSerial, AsksTheVolumeTheDirectoryNames) {
  struct Case {
    std::u16string directory;
    bool windowsRoots;
    const char16_t* root;
  } cases[] = {
      {u"C:\\WINDOWS\\system32", true, u"C:\\"},
      {u"D:", true, u"D:\\"},
      {u"/usr/lib", false, u"/usr/lib"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.systemDirectory = c.directory;
    fake.windowsRoots = c.windowsRoots;
    ScopedPlatform scope(fake);
    MachineTag tag;
    EXPECT_EQ(tag.ReadVolumeSerial(), 1);
    ASSERT_EQ(fake.volumeRoots.size(), 1u);
    EXPECT_EQ(fake.volumeRoots[0], c.root);
    EXPECT_EQ(fake.calls, (Calls{"sysdir", "volume"}));
  }
}

TEST(VolumeSerial, AbsentCases) {
  struct Case {
    const char* what;
    std::u16string directory;
    BOOL result;
    DWORD serial;
    bool volumeAsked;
  } cases[] = {
      {"empty directory", u"", TRUE, 0x12345678, false},
      {"one-character directory", u"C", TRUE, 0x12345678, false},
      {"volume call fails", u"C:\\WINDOWS\\system32", FALSE, 0x12345678, true},
      {"serial 0 from a call that succeeded", u"C:\\WINDOWS\\system32", TRUE, 0, true},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.systemDirectory = c.directory;
    fake.volumeResult = c.result;
    fake.volumeSerial = c.serial;
    ScopedPlatform scope(fake);
    MachineTag tag;
    tag.m_strVolumeSerial = u"stale";
    EXPECT_EQ(tag.ReadVolumeSerial(), 0) << c.what;
    EXPECT_EQ(tag.m_bVolumeSerial, 0) << c.what;
    EXPECT_TRUE(tag.m_strVolumeSerial.IsEmpty()) << c.what;
    EXPECT_EQ(fake.volumeRoots.size(), c.volumeAsked ? 1u : 0u) << c.what;
  }
}

TEST(VolumeSerial, DirectoryLongerThanTheBufferStillNamesItsDrive) {
  FakePlatform fake;
  fake.systemDirectory = u"E:\\" + std::u16string(400, u'x');
  ScopedPlatform scope(fake);
  MachineTag tag;
  EXPECT_EQ(tag.ReadVolumeSerial(), 1);
  ASSERT_EQ(fake.volumeRoots.size(), 1u);
  EXPECT_EQ(fake.volumeRoots[0], u"E:\\");
}

// ---- Collect ----

// A machine on which every item is present.
void ScriptFullMachine(FakePlatform& fake) {
  fake.SetSerialProcessor(0x00000686, 0x55667788, 0x11223344);
  fake.adapterAnswers.push_back({ERROR_SUCCESS, 0, {FakePlatform::Adapter(6, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e})}});
  fake.volumeSerial = 0xC0FFEE00;
  fake.memory = {536870912, 268435456};
  fake.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  fake.version.dwMajorVersion = 5;
  fake.version.dwMinorVersion = 1;
  fake.version.dwBuildNumber = 2600;
  std::u16string csd = u"Service Pack 3";
  std::copy(csd.begin(), csd.end(), fake.version.szCSDVersion);
}

MachineTag* Wanted(MachineTag& wanted, BOOL cpu, BOOL info, BOOL mac, BOOL volume) {
  wanted.m_bCpuSerial = cpu;
  wanted.m_bSystemInfo = info;
  wanted.m_bMacAddress = mac;
  wanted.m_bVolumeSerial = volume;
  return &wanted;
}

TEST(Collect, FillsEveryItemInTheFixedOrder) {
  FakePlatform fake;
  ScriptFullMachine(fake);
  ScopedPlatform scope(fake);
  MachineTag wanted;
  MachineTag tag;
  tag.m_nTagWord = 9;
  EXPECT_EQ(tag.Collect(wanted), 1);

  EXPECT_EQ(fake.calls, (Calls{"cpuid 0", "cpuid 1", "cpuid 1", "cpuid 3",  // processor serial
                               "sysdir", "volume",                         // volume serial
                               "adapters",                                 // adapter address
                               "memory", "version", "cpuid 1"}));          // description lines
  EXPECT_EQ(tag.m_nTagWord, 0);
  EXPECT_EQ(tag.m_bCpuSerial, 1);
  EXPECT_EQ(Utf8(tag.m_strCpuSerial), "2005419142-21862-0");
  EXPECT_EQ(tag.m_bVolumeSerial, 1);
  EXPECT_EQ(Utf8(tag.m_strVolumeSerial), "-1056969216");
  EXPECT_EQ(tag.m_bMacAddress, 1);
  EXPECT_EQ(Utf8(tag.m_strMacAddress), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(tag.m_bSystemInfo, 1);
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 3);
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[0]),
            "536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory");
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[1]), "Windows NT/2000, v5.1.2600 Service Pack 3");
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[2]), "Original OEM Processor, P6 Family, Model 8, Stepping 6");
  EXPECT_EQ(tag.m_strProcessor, tag.m_astrSystemInfo[2]);
}

TEST(Collect, NothingWantedTouchesNothing) {
  FakePlatform fake;
  ScriptFullMachine(fake);
  ScopedPlatform scope(fake);
  MachineTag wanted;
  MachineTag tag;
  tag.m_nTagWord = 5;
  tag.m_strCpuSerial = u"cpu";
  tag.m_strProcessor = u"processor";
  tag.m_strMacAddress = u"mac";
  tag.m_strVolumeSerial = u"volume";
  tag.m_astrSystemInfo.Add(u"line");
  EXPECT_EQ(tag.Collect(*Wanted(wanted, 0, 0, 0, 0)), 1);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(tag.m_nTagWord, 0);
  EXPECT_EQ(tag.m_bCpuSerial, 0);
  EXPECT_EQ(tag.m_bSystemInfo, 0);
  EXPECT_EQ(tag.m_bMacAddress, 0);
  EXPECT_EQ(tag.m_bVolumeSerial, 0);
  EXPECT_EQ(Utf8(tag.m_strCpuSerial), "cpu");
  EXPECT_EQ(Utf8(tag.m_strProcessor), "processor");
  EXPECT_EQ(Utf8(tag.m_strMacAddress), "mac");
  EXPECT_EQ(Utf8(tag.m_strVolumeSerial), "volume");
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 1);
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[0]), "line");
}

TEST(Collect, AnyNonzeroFlagAsksAndEndsAsZeroOrOne) {
  FakePlatform fake;
  ScriptFullMachine(fake);
  fake.cpuid[0] = {1, 0x68747541, 0x444D4163, 0x69746E65};  // AuthenticAMD: no serial number
  ScopedPlatform scope(fake);
  MachineTag wanted;
  MachineTag tag;
  EXPECT_EQ(tag.Collect(*Wanted(wanted, 2, 2, -1, 0x100)), 1);
  EXPECT_EQ(tag.m_bCpuSerial, 0);
  EXPECT_EQ(tag.m_bSystemInfo, 1);
  EXPECT_EQ(tag.m_bMacAddress, 1);
  EXPECT_EQ(tag.m_bVolumeSerial, 1);
}

TEST(Collect, EachWantedItemAlone) {
  struct Case {
    BOOL cpu, info, mac, volume;
    Calls calls;
  } cases[] = {
      {1, 0, 0, 0, {"cpuid 0", "cpuid 1", "cpuid 1", "cpuid 3"}},
      {0, 1, 0, 0, {"memory", "version", "cpuid 1"}},
      {0, 0, 1, 0, {"adapters"}},
      {0, 0, 0, 1, {"sysdir", "volume"}},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    ScriptFullMachine(fake);
    ScopedPlatform scope(fake);
    MachineTag wanted;
    MachineTag tag;
    EXPECT_EQ(tag.Collect(*Wanted(wanted, c.cpu, c.info, c.mac, c.volume)), 1);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(tag.m_bCpuSerial, c.cpu);
    EXPECT_EQ(tag.m_bSystemInfo, c.info);
    EXPECT_EQ(tag.m_bMacAddress, c.mac);
    EXPECT_EQ(tag.m_bVolumeSerial, c.volume);
    EXPECT_EQ(tag.m_astrSystemInfo.GetSize(), c.info ? 3 : 0);
  }
}

TEST(Collect, MissingItemsStillReturnOne) {
  FakePlatform fake;  // zeros everywhere: no serial number, no adapters, serial 0
  fake.adapterAnswers.push_back({ERROR_NO_DATA, 0, {}});
  fake.volumeSerial = 0;
  ScopedPlatform scope(fake);
  MachineTag wanted;
  MachineTag tag;
  EXPECT_EQ(tag.Collect(wanted), 1);
  EXPECT_EQ(tag.m_bCpuSerial, 0);
  EXPECT_EQ(tag.m_bMacAddress, 0);
  EXPECT_EQ(tag.m_bVolumeSerial, 0);
  EXPECT_EQ(tag.m_bSystemInfo, 1);
  EXPECT_TRUE(tag.m_strCpuSerial.IsEmpty());
  EXPECT_TRUE(tag.m_strMacAddress.IsEmpty());
  EXPECT_TRUE(tag.m_strVolumeSerial.IsEmpty());
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 3);
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[1]), "Windows 95/98, v0.0.0");
}

// A platform that overrides nothing is a machine without any of the items: a new
// operation of the seam needs no answer from every platform a test makes.
TEST(Collect, APlatformThatOverridesNothingOffersNoItem) {
  class Bare : public Platform {};
  Bare bare;
  ScopedPlatform scope(bare);
  CString text;
  BYTE address[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(GetCpuSerialText(text));
  EXPECT_FALSE(GetFirstAdapterAddress(address));
  EXPECT_EQ(std::count(std::begin(address), std::end(address), 0), 6);
  EXPECT_FALSE(ProbeVolumeSerial());
  // and says no more than that.
  DWORD size = 0;
  OSVERSIONINFOW info{};
  EXPECT_TRUE(bare.GetAdaptersInfo(nullptr, size).error().message.IsEmpty());
  EXPECT_TRUE(bare.GetVolumeSerialNumber(u"C:\\").error().message.IsEmpty());
  EXPECT_TRUE(bare.GetVersionEx(info).error().message.IsEmpty());
  EXPECT_FALSE(bare.LastAdapterChoice().has_value());

  MachineTag wanted;
  MachineTag tag;
  EXPECT_EQ(tag.Collect(wanted), 1);
  EXPECT_EQ(tag.m_bCpuSerial, 0);
  EXPECT_EQ(tag.m_bMacAddress, 0);
  EXPECT_EQ(tag.m_bVolumeSerial, 0);
  EXPECT_EQ(tag.m_bSystemInfo, 1);
  EXPECT_EQ(tag.m_astrSystemInfo.GetSize(), 3);
}

TEST(Collect, AppendsLinesAndLeavesNameCompanyAndWantedAlone) {
  FakePlatform fake;
  ScriptFullMachine(fake);
  ScopedPlatform scope(fake);
  MachineTag wanted;
  wanted.m_strCpuSerial = u"not copied";
  wanted.m_strName = u"not copied";
  MachineTag tag;
  tag.m_strName = u"Ann";
  tag.m_strCompany = u"Firm";
  tag.m_astrSystemInfo.Add(u"earlier");
  EXPECT_EQ(tag.Collect(wanted), 1);
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 4);
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[0]), "earlier");
  EXPECT_EQ(Utf8(tag.m_astrSystemInfo[2]), "Windows NT/2000, v5.1.2600 Service Pack 3");
  EXPECT_EQ(tag.m_strProcessor, tag.m_astrSystemInfo[3]);
  EXPECT_EQ(Utf8(tag.m_strName), "Ann");
  EXPECT_EQ(Utf8(tag.m_strCompany), "Firm");
  EXPECT_EQ(Utf8(tag.m_strCpuSerial), "2005419142-21862-0");
  EXPECT_EQ(Utf8(wanted.m_strCpuSerial), "not copied");
  EXPECT_EQ(wanted.m_bCpuSerial, 1);
}

}  // namespace

// ---- why an item is left out ----

TEST(MissingItems, EachReasonTellsAbsentFromBroken) {
  const CpuidRegisters amd = {1, 0x68747541, 0x444D4163, 0x69746E65};
  const CpuidRegisters intel = {2, 0x756E6547, 0x6C65746E, 0x49656E69};
  struct Case {
    const char* what;
    CpuidRegisters leaf0, leaf1;
    std::u16string directory;
    BOOL volumeResult;
    DWORD serial;
    DWORD adapterResult;
    const char16_t* lastError;
    std::vector<std::pair<std::string, std::string>> missing;
  } cases[] = {
      {"everything there", intel, {0x686, 0, 0, 0x40000}, u"C:\\WINDOWS", TRUE, 7, ERROR_SUCCESS, u"", {}},
      {"another vendor, no adapter, serial 0",
       amd, {0x686, 0, 0, 0x40000}, u"C:\\WINDOWS", TRUE, 0, ERROR_NO_DATA, u"",
       {{"processor serial", "this processor offers none (AuthenticAMD)"},
        {"volume serial", "the volume of C:\\ has no serial number (0)"},
        {"adapter address", "no adapter with a hardware address"}}},
      {"Intel without the feature, calls that fail with a reason",
       intel, {0x686, 0, 0, 0}, u"C:\\WINDOWS", FALSE, 7, ERROR_GEN_FAILURE, u"Permission denied",
       {{"processor serial", "this processor offers none (GenuineIntel without the serial number feature)"},
        {"volume serial", "the volume of C:\\ cannot be asked: Permission denied"},
        {"adapter address", "the adapter list cannot be read (error 31): Permission denied"}}},
      {"no CPUID answers, no system directory, a failure without a reason",
       {}, {}, u"", TRUE, 7, ERROR_GEN_FAILURE, u"",
       {{"processor serial", "this processor offers none (no vendor name through CPUID)"},
        {"volume serial", "the system directory is unknown"},
        {"adapter address", "the adapter list cannot be read (error 31)"}}},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.cpuid[0] = c.leaf0;
    fake.cpuid[1] = c.leaf1;
    fake.systemDirectory = c.directory;
    fake.volumeResult = c.volumeResult;
    fake.volumeSerial = c.serial;
    fake.version.szCSDVersion[0] = u'x';
    for (int i = 0; i < 2; ++i) fake.adapterAnswers.push_back({c.adapterResult, 0, {FakePlatform::Adapter(6, {1})}});
    fake.lastError = c.lastError;
    ScopedPlatform scope(fake);
    MachineTag wanted;
    wanted.m_bCpuSerial = wanted.m_bVolumeSerial = wanted.m_bMacAddress = wanted.m_bSystemInfo = 1;
    MachineTag tag;
    tag.Collect(wanted);
    std::vector<std::pair<std::string, std::string>> got;
    for (const MissingItem& m : ExplainMissingItems(tag)) got.emplace_back(m.item, Utf8(m.reason));
    EXPECT_EQ(got, c.missing) << c.what;
  }
}

TEST(MissingItems, OperatingSystemNameOnlyWhenTheLineLacksItAndThePlatformSaysWhy) {
  struct Case {
    const char* what;
    BOOL versionResult;
    const char16_t* csd;
    const char16_t* lastError;
    std::vector<std::pair<std::string, std::string>> missing;
  } cases[] = {
      {"name there", TRUE, u"Debian GNU/Linux 12 (bookworm)", u"", {}},
      {"no service pack, no reason: nothing is missing", TRUE, u"", u"", {}},
      {"os-release missing", TRUE, u"", u"neither /etc/os-release nor /usr/lib/os-release exists",
       {{"operating-system name", "neither /etc/os-release nor /usr/lib/os-release exists"}}},
      {"version call fails", FALSE, u"", u"Bad address",
       {{"operating-system version", "the version cannot be asked: Bad address"}}},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.versionResult = c.versionResult;
    std::u16string csd = c.csd;
    std::copy(csd.begin(), csd.end(), fake.version.szCSDVersion);
    fake.lastError = c.lastError;
    ScopedPlatform scope(fake);
    MachineTag tag;  // every item flag 0 but the lines: only the system part is asked
    tag.m_bCpuSerial = tag.m_bVolumeSerial = tag.m_bMacAddress = 1;
    tag.m_bSystemInfo = 1;
    std::vector<std::pair<std::string, std::string>> got;
    for (const MissingItem& m : ExplainMissingItems(tag)) got.emplace_back(m.item, Utf8(m.reason));
    EXPECT_EQ(got, c.missing) << c.what;
    EXPECT_EQ(fake.calls, (Calls{"version"})) << c.what;
  }
}
