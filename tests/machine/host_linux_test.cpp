/*
 * Tests the Linux code that gathers host facts in Windows-shaped form (DWORD fields,
 * IP_ADAPTER_INFO records, ERROR_ codes): kernel release parsing, os-release lookup and quoting,
 * MemAvailable from /proc/meminfo, clamping sizes to 32 bits, and the adapter list built from an
 * rtnetlink link dump. The readers take a root folder, so most tests build a fake tree in a
 * temporary folder through TempTree instead of touching the real system. Link dumps come from hex
 * files; helpers load them, strip attributes to look like older kernels' dumps, and build
 * LinkEntry values by hand. The adapter tests go from parsing the dump, through filling device
 * facts from sysfs and ranking the links, to writing the chained records into a caller's buffer.
 */
#include "machine/linux/host_linux.h"

#include <gtest/gtest.h>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>

#include "tests/support/bounded_run.h"
#include "tests/support/result_matchers.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using testing::Field;
using testing::HasSubstr;

// Matches a failed HostResult whose HostError has the given kind; the message is checked
// separately with FailedWithMessage.
auto FailedAs(ErrorKind kind) { return FailedWith(Field(&HostError::kind, kind)); }

// A fresh folder standing in for the root of the file system.
class TempTree : public testsupport::TempFolder {
 public:
  TempTree() : TempFolder("host") {}
  // The temporary folder itself plays the root, so paths such as etc/os-release or class/net/eth0
  // are written relative to it.
  const fs::path& root() const { return path(); }
  // An interface folder as /sys/class/net lists it. With device given (a path
  // under devices/, as "pci0000:00/0000:00:1c.0/0000:03:00.0"), a device link to it
  // whose subsystem link names bus; wireless adds the phy80211 link.
  void Interface(const std::string& name, DWORD index, const std::string& address, const std::string& device = {},
                 const std::string& bus = {}, bool wireless = false) const {
    const fs::path dir = root() / "class" / "net" / name;
    fs::create_directories(dir);
    Write("class/net/" + name + "/ifindex", std::to_string(index) + "\n");
    Write("class/net/" + name + "/address", address + "\n");
    if (!device.empty()) {
      fs::create_directories(root() / "devices" / device);
      fs::create_directories(root() / "bus" / bus);
      // The link lives in class/net/<name>, so three "../" climb back to the root before going
      // into devices.
      fs::create_directory_symlink(fs::path("../../../devices") / device, dir / "device");
      std::string up;
      // The subsystem link lives in devices/<device> and must climb to the root: one "../" per
      // path component plus one for devices itself, so a device with two slashes, such as the
      // example above, gets four.
      for (size_t i = 0; i < static_cast<size_t>(std::count(device.begin(), device.end(), '/')) + 2; ++i) up += "../";
      fs::create_directory_symlink(up + "bus/" + bus, root() / "devices" / device / "subsystem");
    }
    // The link target is never created; the tests expect the link alone to mark the interface
    // wireless.
    if (wireless) fs::create_directory_symlink("../../ieee80211/phy0", dir / "phy80211");
  }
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
  // The cases show the parse taking up to three leading dot-separated numbers, filling a missing
  // one with 0 and stopping at the first other character ("6.8-rc3" gives 6, 8, 0); a number too
  // large for a DWORD clamps to 0xFFFFFFFF, and only a release whose first character is not a
  // digit fails.
  for (const auto& c : cases) {
    const HostResult<KernelVersion> parsed = ParseKernelRelease(c.release);
    if (!c.ok) {
      EXPECT_THAT(parsed, FailedAs(ErrorKind::malformed)) << c.release;
      EXPECT_THAT(parsed, FailedWithMessage("the kernel release \"" + std::string(c.release) +
                                            "\" does not start with a digit"));
      continue;
    }
    ASSERT_THAT(parsed, Succeeded()) << c.release;
    EXPECT_EQ(parsed->major, c.major) << c.release;
    EXPECT_EQ(parsed->minor, c.minor) << c.release;
    EXPECT_EQ(parsed->build, c.build) << c.release;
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

// Values come back with their quotes removed; an empty quoted value gives an empty string, not
// nullopt, so a present but empty key stays distinct from a missing one.
TEST(OsRelease, PrettyNameOfRealFiles) {
  EXPECT_EQ(ParseOsReleaseValue(kDebian12, "PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(ParseOsReleaseValue(kUbuntu2204, "PRETTY_NAME"), "Ubuntu 22.04.4 LTS");
  EXPECT_EQ(ParseOsReleaseValue(kFedora39, "PRETTY_NAME"), "Fedora Linux 39 (Workstation Edition)");
  EXPECT_EQ(ParseOsReleaseValue(kAlpine319, "PRETTY_NAME"), "Alpine Linux v3.19");
  EXPECT_EQ(ParseOsReleaseValue(kFedora39, "VERSION_CODENAME"), "");
  EXPECT_EQ(ParseOsReleaseValue(kDebian12, "ID"), "debian");
}

TEST(OsRelease, Quoting) {
  // The rows set the quoting rules: single quotes are taken literally, double quotes unescape a
  // backslash before a quote, backslash, dollar or backquote but keep "\n" as two characters,
  // spaces around the key and '=' are allowed, a CR before the line end is dropped, and the last
  // assignment wins.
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
  // An unclosed quote, a commented line, a longer key that starts with the asked one, and empty
  // text each give nullopt rather than a partial value.
  for (const auto& c : cases) EXPECT_EQ(ParseOsReleaseValue(c.text, "PRETTY_NAME"), c.value) << c.text;
}

// etc/os-release is preferred to usr/lib/os-release: with only the second present it is returned,
// and once the first exists it wins; either way the text comes back whole, unparsed.
TEST(OsRelease, EtcBeforeUsrLib) {
  TempTree tree;
  EXPECT_EQ(ReadOsRelease(tree.root()).value_or(""), "");
  tree.Write("usr/lib/os-release", "PRETTY_NAME=\"vendor\"\n");
  EXPECT_EQ(ReadOsRelease(tree.root()).value_or(""), "PRETTY_NAME=\"vendor\"\n");
  tree.Write("etc/os-release", kDebian12);
  EXPECT_EQ(ReadOsRelease(tree.root()).value_or(""), kDebian12);
}

// The error is absent only when neither place exists and its message names both paths.
TEST(OsRelease, WhyNoneTellsMissingFromUnreadable) {
  TempTree tree;
  const auto none = ReadOsRelease(tree.root());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ErrorKind::absent);
  EXPECT_EQ(none.error().message, "neither " + (tree.root() / "etc/os-release").string() + " nor " +
                     (tree.root() / "usr/lib/os-release").string() + " exists");
  // A folder where the file should be reads as an error, and the second place is tried.
  fs::create_directories(tree.root() / "etc/os-release");
  const auto folder = ReadOsRelease(tree.root());
  ASSERT_FALSE(folder);
  // With etc/os-release a folder and usr/lib/os-release missing, the error reported is the
  // folder's, kind malformed, not the absence of the second place.
  EXPECT_EQ(folder.error().kind, ErrorKind::malformed);
  EXPECT_EQ(folder.error().message, (tree.root() / "etc/os-release").string() + " cannot be read: Is a directory");
  tree.Write("usr/lib/os-release", "ID=x\n");
  // Once usr/lib/os-release exists it is returned despite the unreadable first place, so a broken
  // etc entry does not hide a good fallback.
  const auto found = ReadOsRelease(tree.root());
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(*found, "ID=x\n");
}

// The output holds 128 char16_t: at most 127 units and a terminating NUL; longer text is cut, and
// a surrogate pair is copied whole or left out.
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
    // Prefilling with '#' makes the comparison fail if the copy leaves out its terminator, since
    // the read would run into the fill.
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

// Only a line starting with exactly "MemAvailable:" counts, and its value must be plain digits
// followed by " kB"; the kB count is multiplied by 1024 into bytes.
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
  EXPECT_THAT(ReadMemInfo(tree.root()), FailedAs(ErrorKind::absent));
  tree.Write("proc/meminfo", kMemInfo6);
  EXPECT_THAT(ReadMemInfo(tree.root()), HasValue(kMemInfo6));
  // The real file reads through although it claims to be empty.
  const HostResult<std::string> real = ReadMemInfo("/");
  ASSERT_THAT(real, Succeeded());
  EXPECT_TRUE(ParseMemAvailable(*real).has_value());
}

// The result is count times unit, clamped to 0xFFFFFFFF once it passes 32 bits, including when the
// product would overflow 64 bits: 1048575 pages of 4096 give 4294963200, and one page more is
// exactly 4 GiB and clamps.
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

// A dump pasted from tests/machine/link_dumps: hex digits, '#' lines are comments.
std::vector<BYTE> LoadDump(const std::string& name) {
  // TALVENOR_LINK_DUMPS is a macro giving the dumps' folder; each non-comment line is read two hex
  // digits at a time, and a lone trailing digit is ignored.
  std::ifstream in(fs::path(TALVENOR_LINK_DUMPS) / name);
  EXPECT_TRUE(in) << name;
  std::vector<BYTE> bytes;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    for (size_t i = 0; i + 1 < line.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(line.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<LinkEntry> ParseOrFail(const std::vector<BYTE>& dump) {
  auto links = ParseLinkDump(dump);
  // On a parse failure this records it with the parser's message and returns an empty list, so the
  // test goes on and its later checks fail visibly.
  EXPECT_TRUE(links) << links.error().message;
  return links.value_or(std::vector<LinkEntry>{});
}

// The dump with every link attribute of the given types taken out, as an older
// kernel would send it.
std::vector<BYTE> WithoutAttributes(const std::vector<BYTE>& dump, std::initializer_list<unsigned short> types) {
  std::vector<BYTE> out;
  size_t offset = 0;
  while (offset + sizeof(nlmsghdr) <= dump.size()) {
    nlmsghdr header;
    std::memcpy(&header, dump.data() + offset, sizeof header);
    const size_t length = header.nlmsg_len;
    std::vector<BYTE> message;
    if (header.nlmsg_type == RTM_NEWLINK) {
      const size_t fixed = NLMSG_ALIGN(sizeof header) + NLMSG_ALIGN(sizeof(ifinfomsg));
      message.assign(dump.begin() + offset, dump.begin() + offset + fixed);
      for (size_t a = offset + fixed; a < offset + header.nlmsg_len;) {
        rtattr attr;
        std::memcpy(&attr, dump.data() + a, sizeof attr);
        // Each attribute takes RTA_ALIGN(rta_len) bytes; the min keeps the copy of the last
        // attribute inside its message when the padding after it is not there.
        const size_t step = RTA_ALIGN(attr.rta_len);
        if (std::find(types.begin(), types.end(), attr.rta_type) == types.end()) {
          message.insert(message.end(), dump.begin() + a, dump.begin() + a + std::min(step, offset + header.nlmsg_len - a));
        }
        a += step;
      }
    } else {
      message.assign(dump.begin() + offset, dump.begin() + offset + header.nlmsg_len);
    }
    // The header is patched with the new, shorter length and written back over the kept bytes, so
    // the trimmed message still parses.
    header.nlmsg_len = static_cast<__u32>(message.size());
    std::memcpy(message.data(), &header, sizeof header);
    out.insert(out.end(), message.begin(), message.end());
    // The offset advances by the original aligned length, since it indexes the input dump, not the
    // shorter output.
    offset += NLMSG_ALIGN(length);
  }
  return out;
}

std::vector<std::string> Names(const std::vector<LinkEntry>& links) {
  std::vector<std::string> names;
  for (const auto& l : links) names.push_back(l.name);
  return names;
}

// When the name is missing this records a failure and returns a static empty entry, so callers can
// still read its fields.
const LinkEntry& Named(const std::vector<LinkEntry>& links, const std::string& name) {
  static const LinkEntry none;
  for (const auto& l : links) {
    if (l.name == name) return l;
  }
  ADD_FAILURE() << "no link " << name;
  return none;
}

// Takes two hex digits every three characters, so "02:fc:00:00:00:01" gives six bytes and an empty
// text an empty address; the separator can be any one character.
std::vector<BYTE> Mac(const std::string& text) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 3) bytes.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Builds an entry from the link-level facts only; kind, parent device, bus and the flags for port,
// stacked and wireless stay at their defaults.
LinkEntry Link(const std::string& name, DWORD index, unsigned type, unsigned flags, std::vector<BYTE> address,
               std::vector<BYTE> permanent = {}) {
  LinkEntry link;
  link.name = name;
  link.index = index;
  link.type = type;
  link.flags = flags;
  link.address = std::move(address);
  link.permanentAddress = std::move(permanent);
  return link;
}

// A hostile image may put a FIFO or a device where a system file belongs: each read
// gives its documented fallback at once, with bounded memory, never waiting on a
// writer or reading an endless device.
TEST(SystemFiles, AFifoOrADeviceInTheirPlaceGivesTheFallbackAtOnce) {
  TempTree tree;
  ASSERT_EQ(::mkfifo((tree.root() / "fifo").c_str(), 0600), 0);
  // A FIFO with no writer would block an open or a read, and /dev/zero never ends; each symlinked
  // system file must still give its fallback.
  for (const fs::path& stand : {tree.root() / "fifo", fs::path("/dev/zero")}) {
    SCOPED_TRACE(stand);
    for (const char* name : {"etc/os-release", "proc/meminfo", "class/net/eth0/ifindex"}) {
      fs::create_directories((tree.root() / name).parent_path());
      fs::remove(tree.root() / name);
      fs::create_symlink(stand, tree.root() / name);
    }
    // The address file is real, so a failed sysfs match can only come from the unreadable ifindex
    // file.
    tree.Write("class/net/eth0/address", "02:fc:00:00:00:01\n");
    const std::string result = testsupport::RunWithin(10, [&] {
      const auto read = ReadOsRelease(tree.root());
      const std::string release = read.value_or(std::string());
      const std::string why = read ? std::string() : read.error().message;
      LinkEntry link = Link("eth0", 4, 1, 0, Mac("02:fc:00:00:00:01"));
      return "os-release: \"" + release + "\" (" + why + "); meminfo: \"" + ReadMemInfo(tree.root()).value_or("") +
             "\"; sysfs matched: " + (FillFromSysfs(tree.root(), link) ? "yes" : "no");
    });
    // Only os-release carries a reason: its first place is not a regular file and the second is
    // missing, and the reported error is the first one's; meminfo reads as empty and sysfs does
    // not match.
    EXPECT_EQ(result, "os-release: \"\" (" + (tree.root() / "etc/os-release").string() +
                          " is not a regular file); meminfo: \"\"; sysfs matched: no");
  }
}

// Each outcome of a system file's read, and whether a caller may take it as absent.
TEST(SystemFiles, EachOutcomeSaysWhetherTheFileIsAbsentOrWrong) {
  TempTree tree;
  tree.Write("small", "1\n");
  tree.Write("large", "12345\n");
  fs::create_directories(tree.root() / "folder");
  ASSERT_EQ(::mkfifo((tree.root() / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    ErrorKind kind;
    std::string words;
  } cases[] = {
      {"missing", ErrorKind::absent, "is missing"},
      {"folder", ErrorKind::malformed, "cannot be read: Is a directory"},
      {"large", ErrorKind::malformed, "is larger than 4 bytes"},
      {"fifo", ErrorKind::malformed, "is not a regular file"},
  };
  for (const Case& c : cases) {
    // The limit is 4 bytes: "1\n" fits, "12345\n" at 6 bytes does not; only a missing file is
    // absent, so a caller may treat just that outcome as no data and every other outcome as a
    // wrong file.
    const HostResult<std::string> read = ReadSystemFile(tree.root() / c.name, 4);
    EXPECT_THAT(read, FailedAs(c.kind)) << c.name;
    EXPECT_THAT(read, FailedWithMessage(c.words)) << c.name;
  }
  EXPECT_THAT(ReadSystemFile(tree.root() / "small", 4), HasValue("1\n"));
}

// A name no link can have is refused before the kernel is asked.
TEST(Ethtool, ANameNoLinkCanHaveIsMalformed) {
  // An empty name, and one of IFNAMSIZ characters, which leaves no room for the NUL in the
  // kernel's name field.
  for (const std::string& name : {std::string(), std::string(IFNAMSIZ, 'x')}) {
    EXPECT_THAT(EthtoolPermanentAddress(name), FailedAs(ErrorKind::malformed)) << name;
    EXPECT_THAT(EthtoolPermanentAddress(name), FailedWithMessage("\"" + name + "\" is no link name"));
  }
}

TEST(LinkDump, VirtualMachineWithAVirtioCard) {
  const auto links = ParseOrFail(LoadDump("virtio-host.hex"));
  ASSERT_EQ(Names(links), (std::vector<std::string>{"lo", "ifb0", "ifb1", "eth0"}));
  const LinkEntry& lo = Named(links, "lo");
  EXPECT_EQ(lo.index, 1u);
  EXPECT_EQ(lo.type, 772u);  // ARPHRD_LOOPBACK
  EXPECT_TRUE(lo.flags & IFF_LOOPBACK);
  const LinkEntry& eth0 = Named(links, "eth0");
  EXPECT_EQ(eth0.index, 4u);
  EXPECT_EQ(eth0.type, 1u);  // ARPHRD_ETHER
  EXPECT_EQ(eth0.address, Mac("02:fc:00:00:00:01"));
  EXPECT_EQ(eth0.permanentAddress, Mac("02:fc:00:00:00:01"));
  EXPECT_EQ(eth0.parentDevice, "virtio2");
  EXPECT_EQ(eth0.parentBus, "virtio");
  EXPECT_EQ(eth0.kind, "");
  EXPECT_FALSE(eth0.stacked);
  const LinkEntry& ifb0 = Named(links, "ifb0");
  EXPECT_EQ(ifb0.kind, "ifb");
  EXPECT_EQ(ifb0.address, Mac("ba:ff:21:a1:e4:6b"));
  EXPECT_TRUE(ifb0.permanentAddress.empty());
  EXPECT_EQ(ifb0.parentDevice, "");

  // lo is not among the ranked adapters; the reason names the medium, the bus and device from the
  // dump, and which address is sent.
  const AdapterRanking ranking = RankAdapters(links);
  EXPECT_EQ(Names(ranking.adapters), (std::vector<std::string>{"eth0", "ifb1", "ifb0"}));
  EXPECT_EQ(ranking.choice.chosen, "eth0");
  EXPECT_EQ(ranking.choice.reason, "wired, virtio virtio2, permanent address");
}

TEST(LinkDump, NamespaceOfSoftwareLinks) {
  const auto links = ParseOrFail(LoadDump("software-namespace.hex"));
  struct Expected {
    const char* name;
    const char* kind;
    bool stacked;
    bool port;
    size_t addressLength;
  } expected[] = {
      {"lo", "", false, false, 6},      {"eth0", "veth", true, false, 6}, {"docker0", "bridge", false, false, 6},
      {"veth3f1a", "veth", true, true, 6}, {"wg0", "tun", false, false, 0}, {"tap0", "tun", false, false, 6},
      {"mv0", "macvlan", true, false, 6},
  };
  // The dump's own order is kept in the parsed list; wg0 has no hardware address, hence length 0,
  // and none of these links has a parent device.
  ASSERT_EQ(links.size(), std::size(expected));
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(links[i].name, expected[i].name);
    EXPECT_EQ(links[i].kind, expected[i].kind);
    EXPECT_EQ(links[i].stacked, expected[i].stacked);
    EXPECT_EQ(links[i].port, expected[i].port);
    EXPECT_EQ(links[i].address.size(), expected[i].addressLength);
    EXPECT_EQ(links[i].parentDevice, "");
  }
  EXPECT_EQ(Named(links, "eth0").address, Mac("52:54:00:12:34:56"));

  const AdapterRanking ranking = RankAdapters(links);
  // lo and wg0 are left out as loopback and having no address; eth0 and mv0 are alike in kind, so
  // mv0 falls behind on its higher address alone.
  EXPECT_EQ(Names(ranking.adapters), (std::vector<std::string>{"eth0", "mv0", "docker0", "veth3f1a", "tap0"}));
  EXPECT_EQ(ranking.choice.reason, "a software link (veth), current address");
  std::vector<std::pair<std::string, std::string>> passed;
  for (const auto& p : ranking.choice.passedOver) passed.emplace_back(p.name, p.reason);
  EXPECT_EQ(passed, (std::vector<std::pair<std::string, std::string>>{
                        {"mv0", "its address 8A-E4-91-C7-DA-4C comes after 52-54-00-12-34-56"},
                        {"docker0", "a bridge (bridge), after a software link (veth)"},
                        {"veth3f1a", "a port of a bridge or bond (veth), after a software link (veth)"},
                        {"tap0", "a tunnel (tun), after a software link (veth)"},
                        {"lo", "loopback"},
                        {"wg0", "no hardware address"},
                    }));
}

TEST(LinkDump, BrokenDumpsAreRefused) {
  const std::vector<BYTE> dump = LoadDump("virtio-host.hex");
  std::vector<BYTE> interrupted = dump;
  nlmsghdr first;
  std::memcpy(&first, interrupted.data(), sizeof first);
  // NLM_F_DUMP_INTR on any message means the link set changed during the dump, so the whole list
  // is refused rather than trusted.
  first.nlmsg_flags |= NLM_F_DUMP_INTR;
  std::memcpy(interrupted.data(), &first, sizeof first);

  struct {
    nlmsghdr header;
    int error;
    nlmsghdr request;
  } refusal{{sizeof refusal, NLMSG_ERROR, 0, 1, 0}, -EPERM, {}};
  std::vector<BYTE> refused(reinterpret_cast<BYTE*>(&refusal), reinterpret_cast<BYTE*>(&refusal) + sizeof refusal);

  // The first link message alone, then its first attribute's length set to 0x7000, past the
  // message's end, and then the last 20 bytes of the dump as the closing message.
  std::vector<BYTE> badAttribute(dump.begin(), dump.begin() + first.nlmsg_len);
  // The first attribute of the first link claims more bytes than its message holds.
  const size_t attribute = NLMSG_ALIGN(sizeof(nlmsghdr)) + NLMSG_ALIGN(sizeof(ifinfomsg));
  const unsigned short tooLong = 0x7000;
  // rta_len is the first field of an attribute, so the bytes written at the attribute's start
  // overwrite its length.
  std::memcpy(badAttribute.data() + attribute, &tooLong, sizeof tooLong);
  badAttribute.insert(badAttribute.end(), dump.end() - 20, dump.end());  // the closing message

  const struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    std::string why;
  } cases[] = {
      {"cut in the middle of a message", std::vector<BYTE>(dump.begin(), dump.begin() + 100),
       "a link message runs past the end of the dump"},
      {"without the closing message", std::vector<BYTE>(dump.begin(), dump.end() - 20),
       "the link dump ends without its closing message"},
      {"empty", {}, "the link dump ends without its closing message"},
      {"interrupted by a change", interrupted, "interrupted"},
      {"refused", refused, "the kernel refused the link dump: Operation not permitted"},
      {"an attribute past its message", badAttribute, "a link message is malformed"},
  };
  for (const Case& c : cases) {
    const auto links = ParseLinkDump(c.bytes);
    ASSERT_FALSE(links) << c.what;
    EXPECT_EQ(links.error().message, c.why) << c.what;
  }
}

// A link with as many alternative names as the kernel takes comes in one message of
// more than 64 KiB; the list is whole, with that link in it.
TEST(LinkDump, ALinkLargerThan64KiBIsReadWhole) {
  const std::vector<BYTE> dump = LoadDump("altnames-namespace.hex");
  size_t largest = 0;
  // Walks the message headers to find the largest nlmsg_len; 66604 shows one message does pass
  // 65536 bytes, so a reader bounded at 64 KiB would lose that link.
  for (size_t offset = 0; offset + sizeof(nlmsghdr) <= dump.size();) {
    nlmsghdr header;
    std::memcpy(&header, dump.data() + offset, sizeof header);
    largest = std::max<size_t>(largest, header.nlmsg_len);
    offset += NLMSG_ALIGN(header.nlmsg_len);
  }
  EXPECT_EQ(largest, 66604u);
  const auto links = ParseOrFail(dump);
  EXPECT_EQ(Names(links), (std::vector<std::string>{"lo", "peer0", "eth0"}));
  EXPECT_EQ(Named(links, "eth0").address, Mac("52:54:00:12:34:56"));
  EXPECT_EQ(Named(links, "eth0").kind, "veth");
}

// A dump the kernel ended for an error says so in its closing message (a link too
// large for the message, say): that is an error with its reason, never a shorter list.
TEST(LinkDump, ADumpTheKernelEndedEarlyIsRefused) {
  std::vector<BYTE> dump = LoadDump("virtio-host.hex");
  nlmsghdr done;
  // The closing NLMSG_DONE is the last 20 bytes, a 16-byte header and a 4-byte error field, which
  // is overwritten with -EMSGSIZE.
  std::memcpy(&done, dump.data() + dump.size() - 20, sizeof done);
  ASSERT_EQ(done.nlmsg_type, NLMSG_DONE);
  const int error = -EMSGSIZE;
  std::memcpy(dump.data() + dump.size() - 4, &error, sizeof error);
  const auto links = ParseLinkDump(dump);
  ASSERT_FALSE(links);
  EXPECT_EQ(links.error().message, std::string("the kernel ended the link dump early: ") + std::strerror(EMSGSIZE));
}

// Where the dump names the device behind a link, that device stays, whatever sysfs shows.
TEST(LinkDump, TheDeviceTheDumpNamesWinsOverSysfs) {
  TempTree tree;
  // The sysfs entry matches the link in index and address but points to a different pci device and
  // marks the link wireless.
  tree.Interface("eth0", 4, "02:fc:00:00:00:01", "pci0000:00/0000:00:1c.0/0000:02:00.0", "pci", true);
  LinkEntry link = Link("eth0", 4, 1, 0, Mac("02:fc:00:00:00:01"));
  link.parentDevice = "virtio2";
  link.parentBus = "virtio";
  ASSERT_TRUE(FillFromSysfs(tree.root(), link));
  EXPECT_EQ(link.parentDevice, "virtio2");
  EXPECT_EQ(link.parentBus, "virtio");
  // sysfs still adds that the card is wireless, the one fact the dump lacks.
  EXPECT_TRUE(link.wireless);
}

// A kernel before 5.6 sends no permanent address, one before 5.17 no parent device:
// sysfs fills the device in, but only from an entry that is this very link.
TEST(LinkDump, OlderKernelTakesTheDeviceFromAMatchingSysfsEntry) {
  const auto links =
      ParseOrFail(WithoutAttributes(LoadDump("virtio-host.hex"), {IFLA_PERM_ADDRESS, IFLA_PARENT_DEV_NAME, IFLA_PARENT_DEV_BUS_NAME}));
  ASSERT_EQ(Names(links), (std::vector<std::string>{"lo", "ifb0", "ifb1", "eth0"}));
  EXPECT_EQ(Named(links, "eth0").parentDevice, "");
  EXPECT_TRUE(Named(links, "eth0").permanentAddress.empty());
  EXPECT_EQ(Named(links, "eth0").address, Mac("02:fc:00:00:00:01"));

  // Without sysfs nothing is known of the card: it is taken for a software link.
  EXPECT_EQ(RankAdapters(links).choice.reason, "a software link, current address");

  TempTree tree;
  // eth0's entry has the link's index 4 and address, so it matches and fills the device; ifb0 has
  // a matching entry but no device link, so nothing is filled for it.
  tree.Interface("eth0", 4, "02:fc:00:00:00:01", "pci0000:00/0000:00:03.0/virtio2", "virtio");
  tree.Interface("ifb0", 2, "ba:ff:21:a1:e4:6b");
  std::vector<LinkEntry> filled = links;
  // The return value is ignored here: lo and ifb1 have no entry and simply stay as they are.
  for (LinkEntry& link : filled) FillFromSysfs(tree.root(), link);
  EXPECT_EQ(Named(filled, "eth0").parentDevice, "virtio2");
  EXPECT_EQ(Named(filled, "eth0").parentBus, "virtio");
  EXPECT_EQ(Named(filled, "ifb0").parentDevice, "");
  const AdapterRanking ranking = RankAdapters(filled);
  EXPECT_EQ(ranking.choice.chosen, "eth0");
  EXPECT_EQ(ranking.choice.reason, "wired, virtio virtio2, current address");
}

TEST(Sysfs, OnlyAnEntryWithTheLinksIndexAndAddressCounts) {
  TempTree tree;
  // This namespace's /sys may show another namespace: its eth0 is a card, ours a veth.
  tree.Interface("eth0", 4, "02:fc:00:00:00:01", "pci0000:00/0000:00:03.0/virtio2", "virtio");
  tree.Interface("wlp2s0", 3, "a4:c3:f0:01:02:03", "pci0000:00/0000:00:1c.0/0000:02:00.0", "pci", true);
  tree.Interface("enx00e04c680001", 7, "00:e0:4c:68:00:01", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", "usb");
  tree.Interface("odd", 9, "not an address");
  const struct Case {
    const char* what;
    LinkEntry link;
    bool matches;
    std::string device, bus;
    bool wireless;
  } cases[] = {
      {"the card itself", Link("eth0", 4, 1, 0, Mac("02:fc:00:00:00:01")), true, "virtio2", "virtio", false},
      {"a veth of the same name", Link("eth0", 2, 1, 0, Mac("52:54:00:12:34:56")), false, "", "", false},
      {"the same index, another address", Link("eth0", 4, 1, 0, Mac("02:fc:00:00:00:02")), false, "", "", false},
      {"the same address, another index", Link("eth0", 5, 1, 0, Mac("02:fc:00:00:00:01")), false, "", "", false},
      {"a wireless card", Link("wlp2s0", 3, 1, 0, Mac("a4:c3:f0:01:02:03")), true, "0000:02:00.0", "pci", true},
      {"a usb card", Link("enx00e04c680001", 7, 1, 0, Mac("00:e0:4c:68:00:01")), true, "1-2:1.0", "usb", false},
      {"an address sysfs cannot show", Link("odd", 9, 1, 0, {}), false, "", "", false},
      {"no entry", Link("tun0", 5, 65534, 0, {}), false, "", "", false},
      {"a name leading out of the folder", Link("../eth0", 4, 1, 0, Mac("02:fc:00:00:00:01")), false, "", "", false},
  };
  for (const Case& c : cases) {
    // Each case works on a copy, so every case starts from its unfilled entry and a failed match
    // must leave the fields empty.
    LinkEntry link = c.link;
    EXPECT_EQ(FillFromSysfs(tree.root(), link), c.matches) << c.what;
    EXPECT_EQ(link.parentDevice, c.device) << c.what;
    EXPECT_EQ(link.parentBus, c.bus) << c.what;
    EXPECT_EQ(link.wireless, c.wireless) << c.what;
  }
  // The device the dump named stays; sysfs only adds that the card is wireless.
  LinkEntry named = Link("wlp2s0", 3, 1, 0, Mac("a4:c3:f0:01:02:03"));
  named.parentDevice = "0000:02:00.0";
  named.parentBus = "pci";
  ASSERT_TRUE(FillFromSysfs(tree.root(), named));
  EXPECT_TRUE(named.wireless);
}

// ---- ranking ----

LinkEntry Device(const std::string& name, DWORD index, const std::string& bus, const std::string& device,
                 const std::string& address, const std::string& permanent = {}, bool wireless = false) {
  // Builds an Ethernet-type link (type 1) on a device; an empty permanent text gives a link with
  // no permanent address.
  LinkEntry link = Link(name, index, 1, 0, Mac(address), Mac(permanent));
  link.parentBus = bus;
  link.parentDevice = device;
  link.wireless = wireless;
  return link;
}

LinkEntry Software(const std::string& name, DWORD index, const std::string& kind, const std::string& address,
                   bool port = false, bool stacked = false) {
  // Type 1 with no parent device, so only kind, port and stacked set these links apart.
  LinkEntry link = Link(name, index, 1, 0, Mac(address));
  link.kind = kind;
  link.port = port;
  link.stacked = stacked;
  return link;
}

// Type 772 with IFF_LOOPBACK and an all-zero address: excluded both as loopback and for its
// address.
LinkEntry Loopback() { return Link("lo", 1, 772, IFF_LOOPBACK, Mac("00:00:00:00:00:00")); }

// The links of machines as people have them. Each ranks the same however the
// kernel numbers the links and in whatever order the dump lists them.
TEST(Ranking, ByWhatTheHardwareIsNeverByIndex) {
  const LinkEntry wired = Device("enp3s0", 2, "pci", "0000:03:00.0", "00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5e");
  const LinkEntry wifi =
      Device("wlp2s0", 3, "pci", "0000:02:00.0", "6a:11:22:33:44:55", "a4:c3:f0:01:02:03", true);  // a random current address
  const LinkEntry usb = Device("enx00e04c680001", 4, "usb", "1-2:1.0", "00:e0:4c:68:00:01", "00:e0:4c:68:00:01");
  const LinkEntry second = Device("enp4s0", 5, "pci", "0000:04:00.0", "00:1a:2b:3c:4d:60", "00:1a:2b:3c:4d:60");
  const LinkEntry docker0 = Software("docker0", 6, "bridge", "02:42:ac:11:00:01");
  const LinkEntry veth = Software("veth1a2b", 7, "veth", "02:11:22:33:44:55", true, true);
  const LinkEntry vlan = Software("enp3s0.5", 8, "vlan", "00:1a:2b:3c:4d:5e", false, true);
  const LinkEntry bond = Software("bond0", 9, "bond", "00:1a:2b:3c:4d:5e");
  const LinkEntry wg0 = Software("wg0", 10, "wireguard", "");
  const LinkEntry tap = Software("tap0", 11, "tun", "b6:c6:33:be:e2:d3");
  // Four zero bytes: an all-zero address of any length is excluded, as the next test's reason
  // shows.
  const LinkEntry zeros = Software("sit0", 12, "sit", "00:00:00:00");
  // The cases set the preference: a device before any software link, wired before wireless, a
  // built-in bus before usb even against Wi-Fi, the lower bus path first among cards, and a bond
  // before a stacked vlan.
  const struct Case {
    const char* what;
    std::vector<LinkEntry> links;
    std::vector<std::string> order;
    std::string reason;
  } cases[] = {
      {"desktop with docker", {Loopback(), docker0, veth, wired, wg0}, {"enp3s0", "veth1a2b", "docker0"},
       "wired, pci 0000:03:00.0, permanent address"},
      {"laptop, wired and Wi-Fi", {Loopback(), wifi, wired}, {"enp3s0", "wlp2s0"}, "wired, pci 0000:03:00.0, permanent address"},
      {"laptop on Wi-Fi alone", {Loopback(), wifi, tap}, {"wlp2s0", "tap0"}, "wireless, pci 0000:02:00.0, permanent address"},
      {"docked: a usb card beside Wi-Fi", {Loopback(), usb, wifi}, {"wlp2s0", "enx00e04c680001"},
       "wireless, pci 0000:02:00.0, permanent address"},
      {"two cards on one bus", {second, wired, usb}, {"enp3s0", "enp4s0", "enx00e04c680001"},
       "wired, pci 0000:03:00.0, permanent address"},
      {"a VLAN and a bond over the card", {vlan, bond, wired}, {"enp3s0", "bond0", "enp3s0.5"},
       "wired, pci 0000:03:00.0, permanent address"},
      {"a usb card alone", {usb, docker0}, {"enx00e04c680001", "docker0"}, "wired, usb 1-2:1.0, permanent address"},
      {"container", {Loopback(), Software("eth0", 2, "veth", "02:42:ac:11:00:02", false, true)}, {"eth0"},
       "a software link (veth), current address"},
      {"nothing to send", {Loopback(), wg0, zeros}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AdapterRanking ranking = RankAdapters(c.links);
    EXPECT_EQ(Names(ranking.adapters), c.order);
    EXPECT_EQ(ranking.choice.chosen, c.order.empty() ? "" : c.order.front());
    EXPECT_EQ(ranking.choice.reason, c.reason);
    // Every link not chosen, excluded ones like lo and wg0 included, is in passedOver, so its size
    // is all links minus the chosen one, or all of them when none is chosen.
    EXPECT_EQ(ranking.choice.passedOver.size(), c.links.size() - (c.order.empty() ? 0 : 1));
    // Re-created links come back with higher indexes; the dump lists them in index order.
    std::vector<LinkEntry> renumbered(c.links.rbegin(), c.links.rend());
    // The list is reversed and given falling indexes 100, 93, 86 and so on, so neither list order
    // nor index may decide the rank.
    for (size_t i = 0; i < renumbered.size(); ++i) renumbered[i].index = static_cast<DWORD>(100 - 7 * i);
    EXPECT_EQ(Names(RankAdapters(renumbered).adapters), c.order);
  }
}

TEST(Ranking, EachLinkPassedOverSaysWhy) {
  std::vector<LinkEntry> links = {
      Device("wlp2s0", 3, "pci", "0000:02:00.0", "6a:11:22:33:44:55", "a4:c3:f0:01:02:03", true),
      Device("enp4s0", 5, "pci", "0000:04:00.0", "00:1a:2b:3c:4d:60"),
      Device("enx00e04c680001", 4, "usb", "1-2:1.0", "00:e0:4c:68:00:01"),
      Device("enp3s0", 9, "pci", "0000:03:00.0", "00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5e"),
      Software("docker0", 6, "bridge", "02:42:ac:11:00:01"),
      Software("wg0", 10, "wireguard", ""),
      Software("sit0", 12, "sit", "00:00:00:00"),
      Loopback(),
  };
  const AdapterRanking ranking = RankAdapters(links);
  EXPECT_EQ(ranking.choice.chosen, "enp3s0");
  std::vector<std::pair<std::string, std::string>> passed;
  for (const auto& p : ranking.choice.passedOver) passed.emplace_back(p.name, p.reason);
  // Each reason compares the link against the chosen one or names why it was excluded; the
  // excluded links come last, in the order they were given.
  EXPECT_EQ(passed, (std::vector<std::pair<std::string, std::string>>{
                        {"enp4s0", "pci 0000:04:00.0, after 0000:03:00.0 in bus path order"},
                        {"wlp2s0", "wireless, after a wired one"},
                        {"enx00e04c680001", "on a removable bus (usb), after one on a built-in bus"},
                        {"docker0", "a bridge (bridge), after a device-backed link"},
                        {"wg0", "no hardware address"},
                        {"sit0", "an all-zero address"},
                        {"lo", "loopback"},
                    }));

  // Two links alike in all but the address go by the address sent, then by name.
  const AdapterRanking ties = RankAdapters({Software("b", 1, "veth", "02:00:00:00:00:02"),
                                            Software("c", 2, "veth", "02:00:00:00:00:01"),
                                            Software("a", 3, "veth", "02:00:00:00:00:02")});
  // c wins on the lower address, and a and b tie on theirs, so they go by name; both reasons
  // compare against c's address, not against each other.
  EXPECT_EQ(Names(ties.adapters), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(ties.choice.passedOver[0].reason, "its address 02-00-00-00-00-02 comes after 02-00-00-00-00-01");
  EXPECT_EQ(ties.choice.passedOver[1].reason, "its address 02-00-00-00-00-02 comes after 02-00-00-00-00-01");
  const AdapterRanking sameAddress =
      RankAdapters({Software("b", 1, "veth", "02:00:00:00:00:02"), Software("a", 3, "veth", "02:00:00:00:00:02")});
  // With the addresses equal, the reason falls to the name.
  EXPECT_EQ(sameAddress.choice.passedOver[0].reason, "the same address, its name comes later");
}

TEST(Adapters, NoUsableInterface) {
  EXPECT_TRUE(RankAdapters({Loopback(), Software("tun0", 2, "tun", "")}).adapters.empty());
  DWORD size = 648;
  BYTE buffer[648];
  // No usable adapter gives ERROR_NO_DATA, and size is left as the caller gave it.
  EXPECT_EQ(WriteAdapterList({}, buffer, size), ERROR_NO_DATA);
  EXPECT_EQ(size, 648u);
}

TEST(Adapters, BufferAndSizeProtocol) {
  // Type 32 with a 20-byte address and a name longer than the record's name field, to test both
  // cuts.
  const LinkEntry ib = Link("ib0-with-a-name-longer-than-the-record-has-room-for-so-it-is-cut-short", 6, 32, 0,
                            {0x80, 0, 0x02, 0x08, 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 2, 0xc9, 0x03, 0, 0x0a, 0x3b, 0x91});
  const std::vector<LinkEntry> adapters = {
      // The current address is random; the record carries the permanent one.
      Device("eth0", 4, "pci", "0000:03:00.0", "6a:11:22:33:44:55", "02:fc:00:00:00:01"),
      ib,
  };
  // One fixed-size record per adapter with no extra space, so the needed size is exact.
  const DWORD needed = 2 * sizeof(IP_ADAPTER_INFO);

  // 1. no room at all, 2. one byte short: the needed size comes back.
  for (DWORD offered : {DWORD{0}, needed - 1}) {
    DWORD size = offered;
    // One byte more than offered, prefilled with 0xEE, so any write into the buffer on overflow
    // would show at buffer[0].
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
  // memcpy reads the records without assuming the byte buffer is aligned for IP_ADAPTER_INFO.
  std::memcpy(&first, buffer.data(), sizeof first);
  std::memcpy(&second, buffer.data() + sizeof first, sizeof second);
  // Next holds an absolute address inside the caller's buffer, so the first record points just
  // past itself and the last ends the chain.
  EXPECT_EQ(first.Next, reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data() + sizeof first));
  EXPECT_EQ(second.Next, nullptr);
  EXPECT_STREQ(first.AdapterName, "eth0");
  EXPECT_EQ(first.Index, 4u);
  EXPECT_EQ(first.AddressLength, 6u);
  EXPECT_EQ(std::vector<BYTE>(first.Address, first.Address + 6), (std::vector<BYTE>{0x02, 0xfc, 0, 0, 0, 0x01}));
  // The long name is cut to MAX_ADAPTER_NAME_LENGTH - 1 characters, leaving room for the NUL.
  EXPECT_EQ(std::strlen(second.AdapterName), MAX_ADAPTER_NAME_LENGTH - 1);
  EXPECT_EQ(second.AddressLength, 8u);  // a 20-byte address keeps its first 8
  EXPECT_EQ(std::vector<BYTE>(second.Address, second.Address + 8),
            (std::vector<BYTE>{0x80, 0, 0x02, 0x08, 0xfe, 0x80, 0, 0}));
}

}  // namespace
