/*
 * Collects Linux host facts for adapter, version and memory records. ReadSystemFile reads a capped
 * file and maps each failure to an ErrorKind. ParseLinkDump turns a netlink RTM_NEWLINK dump into
 * LinkEntry records, which FillFromSysfs and EthtoolPermanentAddress can complete. RankAdapters
 * sorts those records into a choice with reasons, and WriteAdapterList lays them out as a chain of
 * IP_ADAPTER_INFO records. SentAddress decides which address is compared, reported and written at
 * every step. The remaining functions parse the kernel release, os-release and /proc/meminfo, and
 * clamp values into the fixed-size fields of the records.
 */
#include "machine/linux/host_linux.h"

#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <system_error>

#include "classlib/cmemfile.h"
#include "classlib/file_system.h"
#include "classlib/small_file.h"

namespace {

// Builds a failure from a reason alone; its kind and error number are whatever HostError gives by
// default.
Failed<HostError> Lacking(std::string why) { return Fail(HostError{std::move(why)}); }

// A call that failed with the system's error number: what, and the system's words.
// A link that is not there, or a driver without the answer, is absent.
Failed<HostError> CallFailed(const std::string& what, int error) {
  // The system error number is kept in the HostError, so callers can test it as well as read the
  // text.
  const ErrorKind kind = error == ENODEV || error == EOPNOTSUPP ? ErrorKind::absent : ErrorKind::failed;
  return Fail(HostError{what + ": " + std::strerror(error), kind, error});
}

// Sizes past which a system file is not what it claims to be.
constexpr std::uint64_t kTextFileLimit = 64 * 1024;  // os-release, /proc/meminfo
constexpr std::uint64_t kAttributeLimit = 4096;      // a sysfs attribute: one page

}  // namespace

// Reads the whole file, up to limit bytes, as raw text. A missing file is absent. A folder, an
// oversized file or a non-regular file is malformed. Any other failure is failed. For example, a
// 5000-byte attribute read with limit 4096 fails as malformed with "is larger than 4096 bytes".
HostResult<std::string> ReadSystemFile(const std::filesystem::path& path, std::uint64_t limit) {
  CMemFile bytes;
  const SmallFileRead read = ReadSmallFile(FileSystemPath(path), limit, SmallFileKind::regularFile, bytes);
  // The string is built with an explicit length, so any NUL bytes in the file are kept.
  if (read) return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.GetLength());
  const SmallFileError& outcome = read.error();
  ErrorKind kind = ErrorKind::failed;
  std::string why;
  switch (outcome.what) {
    case SmallFileError::missing: kind = ErrorKind::absent; why = "is missing"; break;
    case SmallFileError::folder:
      kind = ErrorKind::malformed;
      // A folder gets the wording of EISDIR in its message.
      why = std::string("cannot be read: ") + std::strerror(EISDIR);
      break;
    case SmallFileError::tooLarge:
      kind = ErrorKind::malformed;
      why = "is larger than " + std::to_string(limit) + " bytes";
      break;
    case SmallFileError::cannotOpen:
    case SmallFileError::cannotAsk:
    case SmallFileError::cannotRead: why = "cannot be read: " + FileErrorText(outcome.error); break;
    case SmallFileError::outOfMemory: why = "cannot be read: out of memory"; break;
    case SmallFileError::notRegular:
    case SmallFileError::device:
    case SmallFileError::terminal: kind = ErrorKind::malformed; why = "is not a regular file"; break;
  }
  return Fail(HostError{std::move(why), kind, outcome.error});
}

namespace {

// Netlink messages and attributes, read field by field from the bytes: the dump is
// outside input, so nothing is trusted to be aligned or to fit.
template <typename T>
T ReadAt(std::span<const BYTE> bytes, size_t offset) {
  // memcpy reads a possibly misaligned field. The caller must already have checked that offset
  // plus sizeof(T) lies within bytes; ReadAt does not check.
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Rounds up to the 4-byte padding of netlink attributes: 5 becomes 8 and 8 stays 8.
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Calls visit(type, payload) for each attribute of bytes; false when one runs past the end.
template <typename Visit>
bool ForEachAttribute(std::span<const BYTE> bytes, Visit visit) {
  // An attribute of rta_len 10 gives a 6-byte payload, and the next one starts at offset 12. Fewer
  // leftover bytes than a header are ignored. The last attribute's padding need not be present,
  // because the loop test stops the walk.
  size_t offset = 0;
  while (offset + sizeof(rtattr) <= bytes.size()) {
    const auto attr = ReadAt<rtattr>(bytes, offset);
    if (attr.rta_len < sizeof(rtattr) || attr.rta_len > bytes.size() - offset) return false;
    // NLA_TYPE_MASK clears the nested and byte-order flag bits, so the switch sees the plain type.
    visit(static_cast<unsigned>(attr.rta_type & NLA_TYPE_MASK),
          bytes.subspan(offset + sizeof(rtattr), attr.rta_len - sizeof(rtattr)));
    offset += Align4(attr.rta_len);
  }
  return true;
}

// A NUL-terminated attribute text, without its NUL.
std::string AttributeText(std::span<const BYTE> payload) {
  // strnlen stays inside the payload, so a text without its NUL takes the whole payload.
  const auto* begin = reinterpret_cast<const char*>(payload.data());
  return std::string(begin, strnlen(begin, payload.size()));
}

// Reads the fixed ifinfomsg, then the attributes after its aligned end. Unknown attributes are
// skipped, and a repeated attribute overwrites the earlier one. IFLA_MASTER counts by its presence
// alone. Any attribute running past the end discards the whole link.
std::optional<LinkEntry> ParseLinkMessage(std::span<const BYTE> body) {
  if (body.size() < sizeof(ifinfomsg)) return std::nullopt;
  const auto info = ReadAt<ifinfomsg>(body, 0);
  LinkEntry link;
  link.index = static_cast<DWORD>(info.ifi_index);
  link.type = info.ifi_type;
  link.flags = info.ifi_flags;
  std::optional<uint32_t> below;
  bool belowElsewhere = false;
  const bool ok = ForEachAttribute(body.subspan(NLMSG_ALIGN(sizeof(ifinfomsg))), [&](unsigned type, auto payload) {
    switch (type) {
      case IFLA_IFNAME: link.name = AttributeText(payload); break;
      case IFLA_ADDRESS: link.address.assign(payload.begin(), payload.end()); break;
      case IFLA_PERM_ADDRESS: link.permanentAddress.assign(payload.begin(), payload.end()); break;
      case IFLA_PARENT_DEV_NAME: link.parentDevice = AttributeText(payload); break;
      case IFLA_PARENT_DEV_BUS_NAME: link.parentBus = AttributeText(payload); break;
      case IFLA_MASTER: link.port = true; break;
      case IFLA_LINK:
        // An IFLA_LINK shorter than four bytes is ignored, so the link is then never stacked.
        if (payload.size() >= 4) below = ReadAt<uint32_t>(payload, 0);
        break;
      case IFLA_LINK_NETNSID: belowElsewhere = true; break;
      case IFLA_LINKINFO:
        ForEachAttribute(payload, [&](unsigned inner, auto value) {
          if (inner == IFLA_INFO_KIND) link.kind = AttributeText(value);
        });
        break;
      default: break;
    }
  });
  if (!ok) return std::nullopt;
  // The kernel names the link below only when it is another one; that of a veth may
  // be in another namespace, under the same index.
  link.stacked = below && (*below != link.index || belowElsewhere);
  // Index 7 with IFLA_LINK 2 (a VLAN, say) is stacked. Index 2 naming itself is not. Index 5
  // naming 5 with IFLA_LINK_NETNSID is stacked.
  return link;
}

}  // namespace

// Walks the nlmsghdr messages. Only an NLMSG_DONE gives the list. Every other ending, including
// empty input, is a failure that drops the links gathered so far. Message types other than the
// handled ones are skipped.
HostResult<std::vector<LinkEntry>> ParseLinkDump(std::span<const BYTE> bytes) {
  std::vector<LinkEntry> links;
  size_t offset = 0;
  while (offset + sizeof(nlmsghdr) <= bytes.size()) {
    const auto header = ReadAt<nlmsghdr>(bytes, offset);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > bytes.size() - offset) {
      return Lacking("a link message runs past the end of the dump");
    }
    // The kernel sets this flag when the set of links changed during the dump, so the records may
    // not agree with one another.
    if (header.nlmsg_flags & NLM_F_DUMP_INTR) {
      return Lacking("interrupted");
    }
    const auto body = bytes.subspan(offset + sizeof(nlmsghdr), header.nlmsg_len - sizeof(nlmsghdr));
    if (header.nlmsg_type == NLMSG_DONE) {
      // Its payload, where there is one, says whether the dump ended for an error (a
      // link too large for the kernel's message): then the list is not whole.
      const int error = body.size() >= sizeof(int) ? -ReadAt<int>(body, 0) : 0;
      // The kernel stores a negated error number. For example, -EMSGSIZE becomes EMSGSIZE here,
      // which is positive, so the dump fails. A zero code or a missing payload counts as a clean
      // end.
      if (error > 0) {
        return Lacking(std::string("the kernel ended the link dump early: ") + std::strerror(error));
      }
      return links;
    }
    // Any NLMSG_ERROR ends the walk as a failure. A zero code only changes the text to "no reason
    // given".
    if (header.nlmsg_type == NLMSG_ERROR) {
      const int error = body.size() >= sizeof(int) ? -ReadAt<int>(body, 0) : 0;
      return Lacking(std::string("the kernel refused the link dump: ") + (error > 0 ? std::strerror(error) : "no reason given"));
    }
    if (header.nlmsg_type == RTM_NEWLINK) {
      auto link = ParseLinkMessage(body);
      if (!link) {
        return Lacking("a link message is malformed");
      }
      links.push_back(std::move(*link));
    }
    // Messages are padded to the netlink alignment. A step past the end stops the loop and falls
    // through to the missing-DONE failure.
    offset += NLMSG_ALIGN(header.nlmsg_len);
  }
  return Lacking("the link dump ends without its closing message");
}

namespace {

// A read failure gives empty text, which callers treat as a mismatch. When there is no newline,
// find returns npos, so min keeps the whole text.
std::string FirstLine(const std::filesystem::path& path) {
  HostResult<std::string> read = ReadSystemFile(path, kAttributeLimit);
  if (!read) return {};
  std::string text = std::move(read).value();
  text.resize(std::min(text.find('\n'), text.size()));
  return text;
}

// "02:fc:00:00:00:01" as bytes; nullopt for any other shape.
std::optional<std::vector<BYTE>> ParseColonHex(std::string_view text) {
  // Accepts only lower-case digits, as sysfs writes them: "02:fc" gives {0x02, 0xFC}, while "2:fc"
  // and "02:FC" give nullopt. An empty text gives an empty address and is not a failure.
  std::vector<BYTE> bytes;
  if (text.empty()) return bytes;
  for (size_t i = 0; i < text.size(); i += 3) {
    unsigned value = 0;
    if (i + 2 > text.size() || (i + 2 < text.size() && text[i + 2] != ':')) return std::nullopt;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = text[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    bytes.push_back(static_cast<BYTE>(value));
  }
  return bytes;
}

// symlink_status does not follow the link. Any error counts as not a link.
bool IsLink(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) && !ec;
}

// Gives only the last component of the link's target, for example "c" for "a/b/c". It gives an
// empty text when the target cannot be read.
std::string LinkTargetName(const std::filesystem::path& path) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink(path, ec);
  return ec ? std::string() : target.filename().string();
}

}  // namespace

// The name checks keep the path to one entry under class/net. The index and address read from
// sysfs must both match the netlink record, so an entry under the same name for another link is
// not used. On false the link is left unchanged. The parent is taken from sysfs only when netlink
// gave none.
bool FillFromSysfs(const std::filesystem::path& sysRoot, LinkEntry& link) {
  if (link.name.empty() || link.name == "." || link.name == ".." || link.name.find('/') != std::string::npos) {
    return false;
  }
  const std::filesystem::path dir = sysRoot / "class" / "net" / link.name;
  const std::string index = FirstLine(dir / "ifindex");
  const auto address = ParseColonHex(FirstLine(dir / "address"));
  // The index is compared as text, so a file holding "03" would not match index 3.
  if (index.empty() || index != std::to_string(link.index) || !address || *address != link.address) return false;
  if (link.parentDevice.empty() && IsLink(dir / "device")) {
    link.parentDevice = LinkTargetName(dir / "device");
    link.parentBus = LinkTargetName(dir / "device" / "subsystem");
  }
  std::error_code ec;
  // If exists reports an error through ec, it returns false and the wireless check goes on to
  // phy80211.
  if (std::filesystem::exists(dir / "wireless", ec) || IsLink(dir / "phy80211")) link.wireless = true;
  return true;
}

// The name must fit ifr_name with its NUL. ifreq is zero-filled, so the copied name is terminated.
// The request asks for at most 32 address bytes, in storage placed just after the fixed struct.
HostResult<std::vector<BYTE>> EthtoolPermanentAddress(const std::string& name) {
  if (name.empty() || name.size() >= IFNAMSIZ) {
    return Fail(HostError{"\"" + name + "\" is no link name", ErrorKind::malformed});
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return CallFailed("no socket to ask ethtool through", errno);
  constexpr unsigned kMaxAddress = 32;
  alignas(ethtool_perm_addr) BYTE storage[sizeof(ethtool_perm_addr) + kMaxAddress] = {};
  auto* request = reinterpret_cast<ethtool_perm_addr*>(storage);
  request->cmd = ETHTOOL_GPERMADDR;
  request->size = kMaxAddress;
  ifreq ifr{};
  std::memcpy(ifr.ifr_name, name.data(), name.size());
  ifr.ifr_data = reinterpret_cast<char*>(request);
  const int result = ::ioctl(fd, SIOCETHTOOL, &ifr);
  // errno is saved before close, which could overwrite it.
  const int error = errno;
  ::close(fd);
  if (result != 0) return CallFailed("ethtool cannot tell the permanent address of " + name, error);
  // A reported size above the room given is refused rather than read past the storage.
  if (request->size > kMaxAddress) {
    return Fail(HostError{"ethtool gave a permanent address of " + std::to_string(request->size) + " bytes for " +
                              name,
                          ErrorKind::malformed});
  }
  // The address may be empty or all zero. SentAddress then falls back to the current address.
  return std::vector<BYTE>(request->data, request->data + request->size);
}

namespace {

bool AllZero(const std::vector<BYTE>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0; });
}

bool IsOneOf(const std::string& text, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

// A device on one of these buses ranks in tier 1, behind devices on any other bus.
bool IsRemovableBus(const std::string& bus) {
  return IsOneOf(bus, {"usb", "pcmcia", "sdio", "mmc", "thunderbolt", "firewire", "ieee1394"});
}

bool IsTunnelKind(const std::string& kind) {
  return IsOneOf(kind, {"tun", "wireguard", "vxlan", "geneve", "gre", "gretap", "ip6gre", "ip6gretap", "erspan",
                        "ip6erspan", "ipip", "sit", "ip6tnl", "vti", "vti6", "xfrm", "bareudp", "ppp", "gtp",
                        "amt", "l2tp"});
}

bool IsBridgeKind(const std::string& kind) { return IsOneOf(kind, {"bridge", "openvswitch"}); }

// ARPHRD_IEEE80211, _PRISM and _RADIOTAP: a wireless card in monitor mode.
bool IsWirelessType(unsigned type) { return type >= 801 && type <= 803; }

// A link with a parent device that is stacked on another link counts as software.
bool DeviceBacked(const LinkEntry& link) { return !link.parentDevice.empty() && !link.stacked; }

// Software links that stand alone first, then bridges and ports of bridges or bonds,
// whose addresses follow their ports, then tunnels, which come and go with a VPN.
int SoftwareTier(const LinkEntry& link) {
  // Tunnels are tested first, so a tunnel that is also a port ranks in tier 2.
  if (IsTunnelKind(link.kind)) return 2;
  if (IsBridgeKind(link.kind) || link.port) return 1;
  return 0;
}

// Holds the keys that Describe derives once for each link, so sorting does not derive them again.
struct Ranked {
  LinkEntry link;
  bool device;
  int tier;  // devices: 0 built-in bus, 1 removable; software: SoftwareTier
  bool wireless;
};

// For example, a wired adapter with a parent device on usb that is not stacked gives device true
// and tier 1. wireless is set by sysfs or by a monitor-mode link type.
Ranked Describe(LinkEntry link) {
  Ranked r{std::move(link), false, 0, false};
  r.device = DeviceBacked(r.link);
  r.tier = r.device ? (IsRemovableBus(r.link.parentBus) ? 1 : 0) : SoftwareTier(r.link);
  r.wireless = r.link.wireless || IsWirelessType(r.link.type);
  return r;
}

// Compares two ranked links key by key; gives the first key on which they differ
// (0 when equal), negative when a comes first.
int Compare(const Ranked& a, const Ranked& b, int& key) {
  // Keys in order: device-backed first, lower tier, wired before wireless, parent device text
  // (devices only), sent address bytes, name. For example, eth0 and wlan0, both on a built-in bus,
  // differ at key 3, so eth0 comes first.
  key = 0;
  // Once a key is set, or while the values are equal, step returns 0, so the next step in the
  // chain still runs.
  auto step = [&](int k, auto x, auto y) {
    if (key != 0 || x == y) return 0;
    key = k;
    return x < y ? -1 : 1;
  };
  int c = step(1, !a.device, !b.device);
  if (!c) c = step(2, a.tier, b.tier);
  if (!c) c = step(3, a.wireless, b.wireless);
  // Key 1 already matched, so a being a device means both are. Parent names are compared as plain
  // text.
  if (!c && a.device) c = step(4, a.link.parentDevice, b.link.parentDevice);
  if (!c) c = step(5, SentAddress(a.link), SentAddress(b.link));
  if (!c) c = step(6, a.link.name, b.link.name);
  return c;
}

// Upper-case pairs joined by '-': {0x02, 0xFC} gives "02-FC", and an empty address gives "".
std::string HexAddress(const std::vector<BYTE>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (BYTE b : bytes) {
    if (!text.empty()) text += '-';
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

// For example, a bridge whose kind is "bridge" gives "a bridge (bridge)". Without a kind only the
// words are given.
std::string SoftwareText(const Ranked& r) {
  const char* what = r.tier == 2 ? "a tunnel" : r.link.port ? "a port of a bridge or bond" : r.tier == 1 ? "a bridge"
                                                                                                        : "a software link";
  return r.link.kind.empty() ? what : what + (" (" + r.link.kind + ")");
}

std::string DeviceText(const Ranked& r) {
  return std::string(r.wireless ? "wireless" : "wired") + ", " + (r.link.parentBus.empty() ? "a device" : r.link.parentBus) +
         " " + r.link.parentDevice;
}

// Uses the same permanent-address test as SentAddress. The result reads, for example, "wired, usb
// 1-2:1.0, current address".
std::string ChosenReason(const Ranked& r) {
  const bool permanent = !r.link.permanentAddress.empty() && !AllZero(r.link.permanentAddress);
  return (r.device ? DeviceText(r) : SoftwareText(r)) + (permanent ? ", permanent address" : ", current address");
}

// key comes from Compare(r, chosen). Both 0 and 6 fall to the default, since the name is only
// reached once the addresses are equal.
std::string PassedReason(const Ranked& r, const Ranked& chosen, int key) {
  switch (key) {
    case 1: return SoftwareText(r) + ", after a device-backed link";
    case 2:
      if (r.device) return "on a removable bus (" + r.link.parentBus + "), after one on a built-in bus";
      return SoftwareText(r) + ", after " + SoftwareText(chosen);
    case 3: return "wireless, after a wired one";
    // Key 4 is only reached when both links are device-backed.
    case 4: return r.link.parentBus + " " + r.link.parentDevice + ", after " + chosen.link.parentDevice + " in bus path order";
    case 5: return "its address " + HexAddress(SentAddress(r.link)) + " comes after " + HexAddress(SentAddress(chosen.link));
    default: return "the same address, its name comes later";
  }
}

}  // namespace

// Uses the permanent address unless it is empty or all zero. The result refers into link, so it
// lives only as long as the link does.
const std::vector<BYTE>& SentAddress(const LinkEntry& link) {
  return !link.permanentAddress.empty() && !AllZero(link.permanentAddress) ? link.permanentAddress : link.address;
}

// Loopback links and links whose sent address is empty or zero are excluded. The rest are sorted,
// and the first is chosen. passedOver lists the other ranked links in rank order, then the
// excluded ones in input order. When nothing is ranked, the choice keeps its initial values and
// adapters stays empty.
AdapterRanking RankAdapters(std::vector<LinkEntry> links) {
  AdapterRanking result;
  std::vector<Ranked> ranked;
  std::vector<AdapterChoice::PassedOver> excluded;
  for (auto& link : links) {
    // Either the IFF_LOOPBACK flag or the ARPHRD_LOOPBACK type marks a loopback.
    const bool loopback = (link.flags & IFF_LOOPBACK) != 0 || link.type == ARPHRD_LOOPBACK;
    const std::vector<BYTE>& sent = SentAddress(link);
    if (loopback || sent.empty() || AllZero(sent)) {
      excluded.push_back({link.name, loopback       ? "loopback"
                                     : sent.empty() ? "no hardware address"
                                                    : "an all-zero address"});
      continue;
    }
    ranked.push_back(Describe(std::move(link)));
  }
  // Compare tests its keys in a fixed order, which gives std::sort the strict ordering it needs.
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    int key;
    return Compare(a, b, key) < 0;
  });
  if (!ranked.empty()) {
    const Ranked& chosen = ranked.front();
    result.choice.chosen = chosen.link.name;
    result.choice.reason = ChosenReason(chosen);
    for (size_t i = 1; i < ranked.size(); ++i) {
      int key;
      // ranked[i] is passed first, so key says why it follows the chosen link.
      Compare(ranked[i], chosen, key);
      result.choice.passedOver.push_back({ranked[i].link.name, PassedReason(ranked[i], chosen, key)});
    }
  }
  result.choice.passedOver.insert(result.choice.passedOver.end(), excluded.begin(), excluded.end());
  result.adapters.reserve(ranked.size());
  for (auto& r : ranked) result.adapters.push_back(std::move(r.link));
  return result;
}

// Follows the GetAdaptersInfo convention: ERROR_NO_DATA for an empty list, and
// ERROR_BUFFER_OVERFLOW with size set to the bytes needed. The records are packed back to back,
// and each Next points into buffer, so the chain is valid only at that address. Only Index,
// AdapterName and the address are filled; the rest is zero.
DWORD WriteAdapterList(const std::vector<LinkEntry>& adapters, void* buffer, DWORD& size) {
  if (adapters.empty()) return ERROR_NO_DATA;
  constexpr size_t record = sizeof(IP_ADAPTER_INFO);
  // Checks that count times record size fits a DWORD before the multiplication.
  if (adapters.size() > std::numeric_limits<DWORD>::max() / record) return ERROR_GEN_FAILURE;
  const auto needed = static_cast<DWORD>(adapters.size() * record);
  if (size < needed || buffer == nullptr) {
    size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  auto* bytes = static_cast<BYTE*>(buffer);
  for (size_t i = 0; i < adapters.size(); ++i) {
    const LinkEntry& a = adapters[i];
    IP_ADAPTER_INFO info{};
    info.Next = i + 1 < adapters.size() ? reinterpret_cast<IP_ADAPTER_INFO*>(bytes + (i + 1) * record) : nullptr;
    info.Index = a.index;
    // info{} has already zeroed the name, so keeping one byte back leaves it NUL-terminated.
    const size_t nameLength = std::min(a.name.size(), sizeof info.AdapterName - 1);
    std::memcpy(info.AdapterName, a.name.data(), nameLength);
    const std::vector<BYTE>& address = SentAddress(a);
    info.AddressLength = static_cast<UINT>(std::min<size_t>(address.size(), MAX_ADAPTER_ADDRESS_LENGTH));
    std::memcpy(info.Address, address.data(), info.AddressLength);
    // The record is built on the stack and copied in, so the caller's buffer needs no alignment
    // for IP_ADAPTER_INFO.
    std::memcpy(bytes + i * record, &info, record);
  }
  return ERROR_SUCCESS;
}

// "6.8.0-45-generic" gives 6, 8, 0. "5.15" fills only major and minor. "4.x" fills only major.
// Fields that are not reached keep KernelVersion's initial values. The only failure is a first
// character that is not a digit.
HostResult<KernelVersion> ParseKernelRelease(std::string_view release) {
  KernelVersion version;
  DWORD* fields[] = {&version.major, &version.minor, &version.build};
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (release.empty() || !isDigit(release[0])) {
    return Fail(HostError{"the kernel release \"" + std::string(release) + "\" does not start with a digit",
                          ErrorKind::malformed});
  }
  size_t pos = 0;
  for (DWORD* f : fields) {
    ULONGLONG value = 0;
    while (pos < release.size() && isDigit(release[pos])) {
      // The value saturates at 0xFFFFFFFF. That limit times 10 plus 9 still fits in 64 bits, so a
      // long run of digits cannot overflow.
      value = std::min<ULONGLONG>(value * 10 + static_cast<ULONGLONG>(release[pos] - '0'), 0xFFFFFFFFu);
      ++pos;
    }
    *f = static_cast<DWORD>(value);
    // A number continues the version only when a dot and a digit follow it.
    if (pos + 1 >= release.size() || release[pos] != '.' || !isDigit(release[pos + 1])) break;
    // Steps over the dot onto the next number.
    ++pos;
  }
  return version;
}

namespace {

// Trimming the carriage return lets files with CRLF line ends be read.
std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// One os-release value as written after the '='; nullopt when a quote is left open.
std::optional<std::string> Unquote(std::string_view raw) {
  // An unquoted value is taken as written, with no escapes undone.
  if (raw.empty() || (raw.front() != '"' && raw.front() != '\'')) return std::string(raw);
  const char quote = raw.front();
  std::string out;
  for (size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == quote) return out;
    // Inside double quotes, a backslash escapes only the characters in this set. In single quotes
    // a backslash is kept as written. Text after the closing quote is dropped, so "'a'b" gives
    // "a".
    if (quote == '"' && c == '\\' && i + 1 < raw.size() && std::strchr("\"\\$`", raw[i + 1])) {
      out += raw[++i];
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

}  // namespace

// Every line is read, so the last matching key wins. If that line leaves a quote open, the result
// is nullopt even when an earlier line had a value. Lines that begin with '#' after trimming are
// skipped.
std::optional<std::string> ParseOsReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != key) continue;
    found = Unquote(Trim(line.substr(eq + 1)));
  }
  return found;
}

// The first file that can be read wins. A missing file falls through silently. The first other
// failure is remembered, but the second file is still tried. Absent is the result only when both
// files are missing.
HostResult<std::string> ReadOsRelease(const std::filesystem::path& root) {
  std::optional<HostError> failure;  // the first reason other than a missing file
  for (const char* name : {"etc/os-release", "usr/lib/os-release"}) {
    const std::filesystem::path path = root / name;
    HostResult<std::string> text = ReadSystemFile(path, kTextFileLimit);
    if (text) return text;
    if (text.error().kind != ErrorKind::absent && !failure) {
      failure = HostError{path.string() + " " + text.error().message, text.error().kind, text.error().error};
    }
  }
  if (failure) return Fail(std::move(*failure));
  return Fail(HostError{"neither " + (root / "etc/os-release").string() + " nor " +
                            (root / "usr/lib/os-release").string() + " exists",
                        ErrorKind::absent});
}

// Only the first line that starts with "MemAvailable:" is read. A bad value there gives nullopt
// without looking further. "MemAvailable:   8000 kB" gives 8192000 bytes. The value must end in
// exactly " kB".
std::optional<ULONGLONG> ParseMemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t start = 0;
  while (start < meminfo.size()) {
    size_t end = meminfo.find('\n', start);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(start, end - start);
    start = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    ULONGLONG kib = 0;
    size_t digits = 0;
    for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
      const unsigned d = static_cast<unsigned>(line[digits] - '0');
      // The check keeps kib at or below the largest value divided by 1024, so multiplying by 1024
      // below cannot overflow.
      if (kib > (~0ull / 1024 - d) / 10) return std::nullopt;
      kib = kib * 10 + d;
    }
    if (digits == 0 || line.substr(digits) != " kB") return std::nullopt;
    return kib * 1024;
  }
  return std::nullopt;
}

// Reading under root lets a tree other than / be given.
HostResult<std::string> ReadMemInfo(const std::filesystem::path& root) {
  return ReadSystemFile(root / "proc/meminfo", kTextFileLimit);
}

// Keeps at most 127 UTF-16 units plus a NUL terminator. For example, a 130-unit text is cut to
// 127. If unit 127 is a high surrogate, only 126 are kept.
void CopyServicePackText(std::string_view utf8, char16_t (&out)[128]) {
  const CString wide = CString::FromUtf8(utf8);
  size_t n = std::min<size_t>(static_cast<size_t>(wide.GetLength()), std::size(out) - 1);
  // Cutting between the halves of a pair would leave a lone high surrogate.
  if (n > 0 && n < static_cast<size_t>(wide.GetLength())) {
    const char16_t last = wide.str()[n - 1];
    if (last >= 0xD800 && last <= 0xDBFF) --n;
  }
  std::copy_n(wide.str().begin(), n, out);
  out[n] = 0;
}

// Saturates rather than wraps: 8 units of 1073741824 bytes give 0xFFFFFFFF. A unitSize of 0 gives
// 0.
DWORD ByteCountToDword(ULONGLONG count, ULONGLONG unitSize) {
  constexpr ULONGLONG limit = 0xFFFFFFFFu;
  if (unitSize != 0 && count > limit / unitSize) return 0xFFFFFFFFu;
  return static_cast<DWORD>(count * unitSize);
}
