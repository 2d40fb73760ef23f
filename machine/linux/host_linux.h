#pragma once

// The parsing half of the Linux platform: pure functions over the texts and lists
// the machine gives, so that tests can feed them pasted dumps and temporary trees.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/result.h"
#include "machine/platform.h"
#include "classlib/types.h"

/// One link-layer interface: what the link dump of the caller's own network
/// namespace says of it, with the gaps older kernels leave filled from ethtool and
/// sysfs.
struct LinkEntry {
  std::string name;
  DWORD index = 0;
  unsigned type = 0;          // ARPHRD_*
  unsigned flags = 0;         // IFF_*
  std::vector<BYTE> address;  // the current hardware address; empty when it has none
  std::vector<BYTE> permanentAddress;  // the one the hardware reports; empty when unknown or none
  std::string kind;           // the kind a software link was made as ("bridge", "veth", "tun"); mostly empty for devices
  bool stacked = false;       // built over another link (vlan, macvlan, the far end of a veth)
  bool port = false;          // enslaved to a bridge or bond
  std::string parentDevice;   // the device behind it ("0000:03:00.0"); empty when none is known
  std::string parentBus;      // that device's bus ("pci", "usb")
  bool wireless = false;
};

/// Why the Linux side found nothing: words for the --machine listing (what, and the
/// system's reason), and whether it is simply not there (absent), there but not what
/// it must be (malformed), or could not be read (failed).
struct HostError {
  std::string message;
  ErrorKind kind = ErrorKind::failed;
  int error = 0;  // the system's error number where a call gave one
};

template <class T>
using HostResult = Result<T, HostError>;

/// The whole text of a small system file, through the one bounded small-file read: a
/// regular file of at most limit bytes, whose open never waits (a FIFO or a device put
/// in its place, as a hostile image may, is refused at once). Fails with why (the
/// words after the path): absent when the path names nothing, malformed when it names
/// something other than a regular file of at most limit bytes, else failed with the
/// system's error number where the read gave one.
HostResult<std::string> ReadSystemFile(const std::filesystem::path& path, std::uint64_t limit);

/// The links of a dump answered to RTM_GETLINK: the netlink messages as received,
/// one buffer after the other. Messages other than RTM_NEWLINK are skipped, the dump
/// ends at NLMSG_DONE. Fails, saying why, for an error message, a closing message that
/// carries an error (the kernel stopped early), or a truncated or malformed message:
/// never a shorter list; a dump the kernel marked as interrupted also fails (why
/// "interrupted"), to be asked again.
HostResult<std::vector<LinkEntry>> ParseLinkDump(std::span<const BYTE> bytes);

/// Fills what the dump left out from sysRoot/class/net/NAME (each attribute a regular
/// file of at most 4 KiB), but only when that
/// entry's ifindex and address are the link's own: a sysfs mounted for another
/// network namespace may hold a different link of the same name. From there the
/// device behind the link and its bus (when the dump named none), and whether it is
/// wireless. Gives whether the entry matched.
bool FillFromSysfs(const std::filesystem::path& sysRoot, LinkEntry& link);

/// The permanent address of the link named name through ETHTOOL_GPERMADDR, for
/// kernels whose dump does not carry it (before 5.6); allowed without privileges.
/// All zeros for a link that has none. Fails when it cannot be asked: absent for a
/// name that is no link's (ENODEV) or a driver that keeps no such address
/// (EOPNOTSUPP), malformed for a name no link can have, else failed with the
/// system's error number.
HostResult<std::vector<BYTE>> EthtoolPermanentAddress(const std::string& name);

/// The address a request carries for the link: the permanent one when the hardware
/// reports one that is not all zeros, else the current one.
const std::vector<BYTE>& SentAddress(const LinkEntry& link);

/// The adapters in reporting order, and why the first one comes first.
struct AdapterRanking {
  std::vector<LinkEntry> adapters;
  AdapterChoice choice;
};

/// Orders the links by what they are, never by interface index or up/down state:
/// device-backed links before software ones (bridges, veth, tun/tap, wireguard,
/// bonds, VLANs and every link built over another); among devices built-in buses
/// (pci, platform, virtio, ...) before removable ones (usb, ...), then wired before
/// wireless, then by the device's bus path; among software links those standing alone,
/// then bridges and their ports, then tunnels. Ties go by the address sent, then by
/// name. Loopback links and those whose address sent is empty or all zeros are left
/// out. The choice names the first adapter and gives each other link one reason.
AdapterRanking RankAdapters(std::vector<LinkEntry> links);

/// The adapter list protocol over a ready list. No adapters: ERROR_NO_DATA. size
/// below one record per adapter, or no buffer: size set to that and
/// ERROR_BUFFER_OVERFLOW, buffer untouched. Otherwise writes the records from the start of buffer and gives
/// ERROR_SUCCESS; each record carries the address sent, cut to its first 8 bytes.
DWORD WriteAdapterList(const std::vector<LinkEntry>& adapters, void* buffer, DWORD& size);

/// The version numbers of a kernel release.
struct KernelVersion {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
};

/// Kernel version numbers from a release text such as "6.1.0-28-amd64" (6, 1, 0):
/// the leading decimal numbers separated by dots, missing ones 0, each at most
/// 0xFFFFFFFF. Fails (malformed) when the text does not start with a digit.
HostResult<KernelVersion> ParseKernelRelease(std::string_view release);

/// The value of key in an os-release text: the last KEY=VALUE line for it, with
/// one level of double or single quotes and, in double quotes, the backslash
/// escapes removed. Absent key, or a value whose quote is not closed: nullopt.
std::optional<std::string> ParseOsReleaseValue(std::string_view text, std::string_view key);

/// The text of root/etc/os-release, else root/usr/lib/os-release, each read through
/// the bounded small-file read (a regular file of at most 64 KiB; a FIFO or a device in
/// its place is refused at once). Fails when neither can be read: absent when both
/// are missing, else as the first that could not be read, naming it.
HostResult<std::string> ReadOsRelease(const std::filesystem::path& root);

/// The memory available to new work, in bytes, from a /proc/meminfo text: the value of
/// its "MemAvailable:" line, which counts the page cache the kernel gives back at
/// once. nullopt when that line is absent (kernels before 3.14) or not a decimal
/// count in kB that fits 64 bits as bytes.
std::optional<ULONGLONG> ParseMemAvailable(std::string_view meminfo);

/// The text of root/proc/meminfo (a regular file of at most 64 KiB); fails as
/// ReadSystemFile does.
HostResult<std::string> ReadMemInfo(const std::filesystem::path& root);

/// Widens the UTF-8 text into out, cut to 127 UTF-16 units without splitting a
/// surrogate pair, and NUL-terminates it.
void CopyServicePackText(std::string_view utf8, char16_t (&out)[128]);

/// count units of unitSize bytes, or 0xFFFFFFFF when the product does not fit in 32 bits.
DWORD ByteCountToDword(ULONGLONG count, ULONGLONG unitSize);
