#include "classlib/linux_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <random>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed at the end.
class TempTree {
 public:
  TempTree() {
    std::random_device rd;
    m_root = fs::temp_directory_path() / ("talvenor-host-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(m_root);
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  const fs::path& root() const { return m_root; }
  void Write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative, std::ios::binary) << text;
  }
  // An interface folder as /sys/class/net lists it, with a device link when physical.
  void Interface(const std::string& name, bool physical) const {
    const fs::path dir = m_root / "class" / "net" / name;
    fs::create_directories(dir);
    if (physical) fs::create_directory_symlink("../../../virtio2", dir / "device");
  }

 private:
  fs::path m_root;
};

// ---- kernel release ----

TEST(KernelRelease, LeadingNumbers) {
  struct Case {
    const char* release;
    bool ok;
    DWORD major, minor, build;
  } cases[] = {
      {"6.1.0-28-amd64", true, 6, 1, 0},
      {"6.18.44-fc-v2633", true, 6, 18, 44},
      {"5.15.0-91-generic", true, 5, 15, 0},
      {"5.15.153.1-microsoft-standard-WSL2", true, 5, 15, 153},
      {"3.10.0-1160.el7.x86_64", true, 3, 10, 0},
      {"6.6.6-arch1-1", true, 6, 6, 6},
      {"6.8-rc3", true, 6, 8, 0},
      {"4.19", true, 4, 19, 0},
      {"6.", true, 6, 0, 0},
      {"99999999999.1.2", true, 0xFFFFFFFF, 1, 2},
      {"", false, 0, 0, 0},
      {"v6.1.0", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DWORD major = 7, minor = 7, build = 7;
    EXPECT_EQ(ParseKernelRelease(c.release, major, minor, build), c.ok) << c.release;
    EXPECT_EQ(major, c.major) << c.release;
    EXPECT_EQ(minor, c.minor) << c.release;
    EXPECT_EQ(build, c.build) << c.release;
  }
}

// ---- os-release ----

constexpr char kDebian12[] = R"os(PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
NAME="Debian GNU/Linux"
VERSION_ID="12"
VERSION="12 (bookworm)"
VERSION_CODENAME=bookworm
ID=debian
HOME_URL="https://www.debian.org/"
SUPPORT_URL="https://www.debian.org/support"
BUG_REPORT_URL="https://bugs.debian.org/"
)os";

constexpr char kUbuntu2204[] = R"os(PRETTY_NAME="Ubuntu 22.04.4 LTS"
NAME="Ubuntu"
VERSION_ID="22.04"
VERSION="22.04.4 LTS (Jammy Jellyfish)"
VERSION_CODENAME=jammy
ID=ubuntu
ID_LIKE=debian
HOME_URL="https://www.ubuntu.com/"
SUPPORT_URL="https://help.ubuntu.com/"
BUG_REPORT_URL="https://bugs.launchpad.net/ubuntu/"
PRIVACY_POLICY_URL="https://www.ubuntu.com/legal/terms-and-policies/privacy-policy"
UBUNTU_CODENAME=jammy
)os";

constexpr char kFedora39[] = R"os(NAME="Fedora Linux"
VERSION="39 (Workstation Edition)"
ID=fedora
VERSION_ID=39
VERSION_CODENAME=""
PLATFORM_ID="platform:f39"
PRETTY_NAME="Fedora Linux 39 (Workstation Edition)"
ANSI_COLOR="0;38;2;60;110;180"
LOGO=fedora-logo-icon
CPE_NAME="cpe:/o:fedoraproject:fedora:39"
DEFAULT_HOSTNAME="fedora"
HOME_URL="https://fedoraproject.org/"
)os";

constexpr char kAlpine319[] = R"os(NAME="Alpine Linux"
ID=alpine
VERSION_ID=3.19.1
PRETTY_NAME="Alpine Linux v3.19"
HOME_URL="https://alpinelinux.org/"
)os";

TEST(OsRelease, PrettyNameOfRealFiles) {
  EXPECT_EQ(ParseOsReleaseValue(kDebian12, "PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(ParseOsReleaseValue(kUbuntu2204, "PRETTY_NAME"), "Ubuntu 22.04.4 LTS");
  EXPECT_EQ(ParseOsReleaseValue(kFedora39, "PRETTY_NAME"), "Fedora Linux 39 (Workstation Edition)");
  EXPECT_EQ(ParseOsReleaseValue(kAlpine319, "PRETTY_NAME"), "Alpine Linux v3.19");
  EXPECT_EQ(ParseOsReleaseValue(kFedora39, "VERSION_CODENAME"), "");
  EXPECT_EQ(ParseOsReleaseValue(kDebian12, "ID"), "debian");
}

TEST(OsRelease, Quoting) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {"PRETTY_NAME='My OS 1'\n", "My OS 1"},
      {R"(PRETTY_NAME="Say \"hi\" \\ \$HOME \`x\` \n")", R"(Say "hi" \ $HOME `x` \n)"},
      {"PRETTY_NAME=Plain\n", "Plain"},
      {"PRETTY_NAME=\"Windows line\"\r\nID=x\r\n", "Windows line"},
      {"  PRETTY_NAME = \"spaced\"  \n", "spaced"},
      {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"last\"\n", "last"},
      {"PRETTY_NAME=\"no newline at the end\"", "no newline at the end"},
      {"PRETTY_NAME=\"open quote\n", std::nullopt},
      {"#PRETTY_NAME=\"commented\"\n", std::nullopt},
      {"PRETTY_NAME_EXTRA=\"other key\"\nNAME=x\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseOsReleaseValue(c.text, "PRETTY_NAME"), c.value) << c.text;
}

TEST(OsRelease, EtcBeforeUsrLib) {
  TempTree tree;
  EXPECT_EQ(ReadOsRelease(tree.root()), "");
  tree.Write("usr/lib/os-release", "PRETTY_NAME=\"vendor\"\n");
  EXPECT_EQ(ReadOsRelease(tree.root()), "PRETTY_NAME=\"vendor\"\n");
  tree.Write("etc/os-release", kDebian12);
  EXPECT_EQ(ReadOsRelease(tree.root()), kDebian12);
}

TEST(OsRelease, WhyNoneTellsMissingFromUnreadable) {
  TempTree tree;
  std::string why = "untouched";
  EXPECT_EQ(ReadOsRelease(tree.root(), &why), "");
  EXPECT_EQ(why, "neither " + (tree.root() / "etc/os-release").string() + " nor " +
                     (tree.root() / "usr/lib/os-release").string() + " exists");
  // A folder where the file should be reads as an error, and the second place is tried.
  fs::create_directories(tree.root() / "etc/os-release");
  EXPECT_EQ(ReadOsRelease(tree.root(), &why), "");
  EXPECT_EQ(why, (tree.root() / "etc/os-release").string() + " cannot be read: Is a directory");
  tree.Write("usr/lib/os-release", "ID=x\n");
  why = "untouched";
  EXPECT_EQ(ReadOsRelease(tree.root(), &why), "ID=x\n");
  EXPECT_EQ(why, "untouched");
}

TEST(ServicePackText, CutTo127UnitsOnAPairBoundary) {
  const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  struct Case {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"Debian GNU/Linux 12 (bookworm)", u"Debian GNU/Linux 12 (bookworm)"},
      {"Caf\xC3\xA9", u"Caf\u00E9"},
      {"", u""},
      {std::string(127, 'a'), std::u16string(127, u'a')},
      {std::string(200, 'a'), std::u16string(127, u'a')},
      {std::string(125, 'a') + smile, std::u16string(125, u'a') + u"\U0001F600"},
      {std::string(126, 'a') + smile, std::u16string(126, u'a')},  // the pair would need units 127 and 128
  };
  for (const auto& c : cases) {
    char16_t out[128];
    std::fill(std::begin(out), std::end(out), u'#');
    CopyServicePackText(c.utf8, out);
    EXPECT_EQ(std::u16string(out), c.expected) << c.utf8.size();
  }
}

// ---- available memory ----

// The head of /proc/meminfo on a 6.x kernel.
constexpr char kMemInfo6[] = R"(MemTotal:       24683500 kB
MemFree:        20681408 kB
MemAvailable:   22283564 kB
Buffers:           19624 kB
Cached:          1748240 kB
SwapCached:            0 kB
Active:           865480 kB
Inactive:        2725872 kB
Active(anon):        252 kB
Inactive(anon):  1835884 kB
SwapTotal:             0 kB
SwapFree:              0 kB
Dirty:             28844 kB
)";

// The head of /proc/meminfo in the form of kernels before 3.14: no MemAvailable.
constexpr char kMemInfo2632[] = R"(MemTotal:        1922540 kB
MemFree:          163760 kB
Buffers:          187196 kB
Cached:          1201740 kB
SwapCached:         1076 kB
Active:           875080 kB
Inactive:         684236 kB
SwapTotal:       4128760 kB
SwapFree:        4122644 kB
)";

TEST(MemAvailable, TakenFromItsOwnLineOnly) {
  struct Case {
    std::string text;
    std::optional<ULONGLONG> bytes;
  } cases[] = {
      {kMemInfo6, 22283564ull * 1024},
      {kMemInfo2632, std::nullopt},
      {"", std::nullopt},
      {"MemAvailable:   0 kB", 0},
      {"MemAvailable:\t7 kB\n", 7 * 1024},
      {"MemAvailable:   18014398509481983 kB\n", 18014398509481983ull * 1024},  // the most that fits 64 bits as bytes
      {"MemAvailable:   18014398509481984 kB\n", std::nullopt},
      {"MemAvailable:   99999999999999999999999 kB\n", std::nullopt},
      {"MemAvailable:\n", std::nullopt},
      {"MemAvailable:   12x kB\n", std::nullopt},
      {"MemAvailable:   -12 kB\n", std::nullopt},
      {"MemAvailable:   12\n", std::nullopt},
      {"MemAvailable:   12 MB\n", std::nullopt},
      {"XMemAvailable:  12 kB\nMemFree: 3 kB\n", std::nullopt},
      {"MemTotal: 9 kB\nMemAvailable:  12 kB", 12 * 1024},  // no final newline
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMemAvailable(c.text), c.bytes) << c.text;
}

TEST(MemAvailable, ReadFromProcUnderTheRoot) {
  TempTree tree;
  EXPECT_EQ(ReadMemInfo(tree.root()), "");
  tree.Write("proc/meminfo", kMemInfo6);
  EXPECT_EQ(ReadMemInfo(tree.root()), kMemInfo6);
  // The real file reads through although it claims to be empty.
  EXPECT_TRUE(ParseMemAvailable(ReadMemInfo("/")).has_value());
}

TEST(MemorySize, SizesAbove32BitsReadAllOnes) {
  struct Case {
    ULONGLONG count, unit;
    DWORD bytes;
  } cases[] = {
      {0, 1, 0},
      {0xFFFFFFFF, 1, 0xFFFFFFFF},
      {0x100000000ull, 1, 0xFFFFFFFF},
      {1048575, 4096, 4294963200u},
      {1048576, 4096, 0xFFFFFFFF},  // exactly 4 GiB
      {0x8000000000000000ull, 4096, 0xFFFFFFFF},  // the product would wrap 64 bits
      {6170875, 4096, 0xFFFFFFFF},
      {131072, 4096, 536870912},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteCountToDword(c.count, c.unit), c.bytes) << c.count << " x " << c.unit;
}

// ---- adapters ----

LinkEntry Link(const std::string& name, DWORD index, std::vector<BYTE> address, bool loopback = false) {
  return LinkEntry{name, index, loopback, std::move(address)};
}

std::vector<std::string> Names(const std::vector<LinkEntry>& links) {
  std::vector<std::string> names;
  for (const auto& l : links) names.push_back(l.name);
  return names;
}

TEST(Adapters, DeviceLinkMarksPhysicalInterfaces) {
  TempTree tree;
  tree.Interface("eth0", true);
  tree.Interface("ifb0", false);
  fs::create_directories(tree.root() / "class/net/odd/device");  // a folder, not a link
  EXPECT_TRUE(HasDeviceLink(tree.root(), "eth0"));  // its target need not exist
  EXPECT_FALSE(HasDeviceLink(tree.root(), "ifb0"));
  EXPECT_FALSE(HasDeviceLink(tree.root(), "odd"));
  EXPECT_FALSE(HasDeviceLink(tree.root(), "missing"));
}

TEST(Adapters, VirtioCardStaysAheadOfIfbWithLowerIndexes) {
  // This layout, indexes and addresses as a virtual machine lists them.
  TempTree tree;
  tree.Interface("lo", false);
  tree.Interface("ifb0", false);
  tree.Interface("ifb1", false);
  tree.Interface("eth0", true);
  std::vector<LinkEntry> links = {
      Link("lo", 1, {0, 0, 0, 0, 0, 0}, true),
      Link("ifb0", 2, {0x2a, 0x1d, 0xfb, 0xbb, 0x1a, 0x91}),
      Link("ifb1", 3, {0x52, 0xf7, 0xe9, 0x19, 0xfe, 0xca}),
      Link("eth0", 4, {0x02, 0xfc, 0x00, 0x00, 0x00, 0x01}),
  };
  EXPECT_EQ(Names(RankAdapters(links, tree.root())), (std::vector<std::string>{"eth0", "ifb0", "ifb1"}));
}

TEST(Adapters, PhysicalFirstThenOthersEachByIndex) {
  TempTree tree;
  for (const char* name : {"enp3s0", "wlp2s0"}) tree.Interface(name, true);
  for (const char* name : {"docker0", "veth1a2b", "br0", "tun0", "sit0"}) tree.Interface(name, false);
  std::vector<LinkEntry> links = {
      Link("veth1a2b", 9, {0x8e, 0x11, 0x22, 0x33, 0x44, 0x55}),
      Link("enp3s0", 5, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}),
      Link("docker0", 3, {0x02, 0x42, 0xac, 0x11, 0x00, 0x01}),
      Link("tun0", 2, {}),               // no hardware address
      Link("sit0", 1, {0, 0, 0, 0}),     // an address of zeros only
      Link("lo9", 11, {1, 2, 3, 4, 5, 6}, true),
      Link("wlp2s0", 4, {0xa4, 0xc3, 0xf0, 0x01, 0x02, 0x03}),
      Link("br0", 7, {0x52, 0x54, 0x00, 0x12, 0x34, 0x56}),
  };
  EXPECT_EQ(Names(RankAdapters(links, tree.root())),
            (std::vector<std::string>{"wlp2s0", "enp3s0", "docker0", "br0", "veth1a2b"}));
}

TEST(Adapters, NoUsableInterface) {
  TempTree tree;
  EXPECT_TRUE(RankAdapters({Link("lo", 1, {0, 0, 0, 0, 0, 0}, true), Link("tun0", 2, {})}, tree.root()).empty());
  DWORD size = 648;
  BYTE buffer[648];
  EXPECT_EQ(WriteAdapterList({}, buffer, size), ERROR_NO_DATA);
  EXPECT_EQ(size, 648u);
}

TEST(Adapters, BufferAndSizeProtocol) {
  const std::vector<LinkEntry> adapters = {
      Link("eth0", 4, {0x02, 0xfc, 0x00, 0x00, 0x00, 0x01}),
      Link("ib0-with-a-name-longer-than-the-record-has-room-for-so-it-is-cut-short", 6,
           std::vector<BYTE>{0x80, 0, 0x02, 0x08, 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 2, 0xc9, 0x03, 0, 0x0a, 0x3b, 0x91}),
  };
  const DWORD needed = 2 * sizeof(IP_ADAPTER_INFO);

  // 1. no room at all, 2. one byte short: the needed size comes back.
  for (DWORD offered : {DWORD{0}, needed - 1}) {
    DWORD size = offered;
    std::vector<BYTE> buffer(offered + 1, 0xEE);
    EXPECT_EQ(WriteAdapterList(adapters, buffer.data(), size), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(buffer[0], 0xEE);
  }

  // 3. exactly enough: both records, chained from the start of the buffer.
  DWORD size = needed;
  std::vector<BYTE> buffer(needed, 0xEE);
  ASSERT_EQ(WriteAdapterList(adapters, buffer.data(), size), ERROR_SUCCESS);
  IP_ADAPTER_INFO first, second;
  std::memcpy(&first, buffer.data(), sizeof first);
  std::memcpy(&second, buffer.data() + sizeof first, sizeof second);
  EXPECT_EQ(first.Next, reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data() + sizeof first));
  EXPECT_EQ(second.Next, nullptr);
  EXPECT_STREQ(first.AdapterName, "eth0");
  EXPECT_EQ(first.Index, 4u);
  EXPECT_EQ(first.AddressLength, 6u);
  EXPECT_EQ(std::vector<BYTE>(first.Address, first.Address + 6), (std::vector<BYTE>{0x02, 0xfc, 0, 0, 0, 0x01}));
  EXPECT_EQ(std::strlen(second.AdapterName), MAX_ADAPTER_NAME_LENGTH - 1);
  EXPECT_EQ(second.AddressLength, 8u);  // a 20-byte address keeps its first 8
  EXPECT_EQ(std::vector<BYTE>(second.Address, second.Address + 8),
            (std::vector<BYTE>{0x80, 0, 0x02, 0x08, 0xfe, 0x80, 0, 0}));
}

}  // namespace
