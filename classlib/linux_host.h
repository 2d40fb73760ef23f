#pragma once

// The parsing half of the Linux platform: pure functions over the texts and lists
// the machine gives, so that tests can feed them pasted dumps and temporary trees.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/platform.h"
#include "classlib/types.h"

/// One link-layer interface as the interface list reports it.
struct LinkEntry {
  std::string name;
  DWORD index = 0;
  bool loopback = false;
  std::vector<BYTE> address;  // the hardware address; empty when it has none
};

/// True when sysRoot/class/net/NAME/device exists as a link (dangling or not): the
/// interface is backed by a device, not made up by software (bridge, veth, tun, ifb).
bool HasDeviceLink(const std::filesystem::path& sysRoot, const std::string& name);

/// The adapters to report, in reporting order: loopback interfaces and those whose
/// hardware address is empty or all zeros are left out; those with a device link
/// under sysRoot come first, then the rest, each group by interface index.
std::vector<LinkEntry> RankAdapters(std::vector<LinkEntry> links, const std::filesystem::path& sysRoot);

/// The adapter list protocol over a ready list. No adapters: ERROR_NO_DATA. size
/// below one record per adapter, or no buffer: size set to that and
/// ERROR_BUFFER_OVERFLOW, buffer untouched. Otherwise writes the records from the start of buffer and gives
/// ERROR_SUCCESS; addresses longer than 8 bytes keep their first 8.
DWORD WriteAdapterList(const std::vector<LinkEntry>& adapters, void* buffer, DWORD& size);

/// Kernel version numbers from a release text such as "6.1.0-28-amd64" (6, 1, 0):
/// the leading decimal numbers separated by dots, missing ones 0, each at most
/// 0xFFFFFFFF. Gives false, with all three 0, when the text does not start with a digit.
bool ParseKernelRelease(std::string_view release, DWORD& major, DWORD& minor, DWORD& build);

/// The value of key in an os-release text: the last KEY=VALUE line for it, with
/// one level of double or single quotes and, in double quotes, the backslash
/// escapes removed. Absent key, or a value whose quote is not closed: nullopt.
std::optional<std::string> ParseOsReleaseValue(std::string_view text, std::string_view key);

/// The text of root/etc/os-release, else root/usr/lib/os-release. Empty when neither
/// can be read; why (when given) then says whether both are missing or which one
/// could not be read and the system's reason, and is left alone on success.
std::string ReadOsRelease(const std::filesystem::path& root, std::string* why = nullptr);

/// The memory available to new work, in bytes, from a /proc/meminfo text: the value of
/// its "MemAvailable:" line, which counts the page cache the kernel gives back at
/// once. nullopt when that line is absent (kernels before 3.14) or not a decimal
/// count in kB that fits 64 bits as bytes.
std::optional<ULONGLONG> ParseMemAvailable(std::string_view meminfo);

/// The text of root/proc/meminfo; empty when it cannot be read.
std::string ReadMemInfo(const std::filesystem::path& root);

/// Widens the UTF-8 text into out, cut to 127 UTF-16 units without splitting a
/// surrogate pair, and NUL-terminates it.
void CopyServicePackText(std::string_view utf8, char16_t (&out)[128]);

/// count units of unitSize bytes, or 0xFFFFFFFF when the product does not fit in 32 bits.
DWORD ByteCountToDword(ULONGLONG count, ULONGLONG unitSize);
