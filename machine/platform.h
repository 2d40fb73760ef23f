#pragma once

#include <optional>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/result.h"
#include "classlib/types.h"

// Results of the adapter list operation.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_NO_DATA = 232;

// Values of OSVERSIONINFOW::dwPlatformId.
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// Chosen far from the Windows values so that no Windows version can report it.
inline constexpr DWORD VER_PLATFORM_LINUX = 0x4C58;

inline constexpr UINT MAX_ADAPTER_ADDRESS_LENGTH = 8;
inline constexpr UINT MAX_ADAPTER_NAME_LENGTH = 64;

/// The four registers CPUID leaves behind.
struct CpuidRegisters {
  DWORD eax = 0;
  DWORD ebx = 0;
  DWORD ecx = 0;
  DWORD edx = 0;
};

/// One record of the adapter list. Records lie one after the other in the caller's
/// buffer, the first at its start; Next points at the following one, null on the last.
struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD Index;                                // interface index
  char AdapterName[MAX_ADAPTER_NAME_LENGTH];  // NUL-terminated, cut to fit
  UINT AddressLength;                         // bytes of Address in use, at most 8
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
};

/// Which link the adapter list put first and why, and one reason for every other
/// link the system has. Names and reasons are UTF-8.
struct AdapterChoice {
  struct PassedOver {
    std::string name;
    std::string reason;  // "wireless, after a wired one"
  };
  std::string chosen;  // empty when no link qualifies
  std::string reason;  // what the chosen link is: "wired, pci 0000:03:00.0, permanent address"
  std::vector<PassedOver> passedOver;
};

/// Whether the machine is a virtual one or a container, as far as it tells, and what
/// told it. Texts are UTF-8 as the machine gave them (DMI strings, marker files).
struct Virtualization {
  enum class Kind { none, vm, container, unknown };
  /// One fact behind the answer: where it comes from ("DMI product", "/.dockerenv",
  /// "processor's hypervisor bit") and, where it has one, the value found there.
  struct Evidence {
    std::string source;
    std::optional<std::string> value;
  };
  Kind kind = Kind::unknown;
  std::string what;  // "KVM", "VMware", "docker"; empty for none, unknown and an unnamed hypervisor
  std::vector<Evidence> evidence;
};

/// Physical memory in bytes; a size that does not fit in 32 bits reads 0xFFFFFFFF.
struct MEMORYSTATUS {
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
};

/// Operating-system version. The caller zeroes it and sets dwOSVersionInfoSize.
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char16_t szCSDVersion[128];  // NUL-terminated service-pack text
};

/// A platform call that failed: the system's result code (the adapter list's
/// ERROR_BUFFER_OVERFLOW, ERROR_NO_DATA or other result, a GetLastError or errno
/// value, 0 where the system gives none) and its words for it, empty where it has none.
struct PlatformError {
  DWORD code = 0;
  CString message;
};

template <class T = void>
using PlatformResult = Result<T, PlatformError>;

/// The operations through which machine identification reaches the machine. The
/// build links one real implementation; tests install a scripted one. Each operation
/// has a default that answers as a machine without the item would (no processor
/// serial, no adapter, no system folder, no volume serial, no memory figures, no
/// version), so that a platform overrides only what it knows and a new operation
/// leaves every existing one compiling.
class Platform {
 public:
  virtual ~Platform() = default;

  /// Runs CPUID with leaf in EAX and 0 in ECX. A processor without the instruction,
  /// or without that leaf, gives all zeros.
  virtual CpuidRegisters Cpuid(DWORD leaf);

  /// Fills buffer with the adapter list (the system's ERROR_SUCCESS). When size is below
  /// what the list needs, writes the needed size into size and fails with the code
  /// ERROR_BUFFER_OVERFLOW. Any other code is a failure of the list (ERROR_NO_DATA: no
  /// adapter). Default: ERROR_NO_DATA.
  virtual PlatformResult<> GetAdaptersInfo(void* buffer, DWORD& size);

  /// Writes the system directory into buffer as a NUL-terminated text of at most
  /// size - 1 characters, cut to fit. Gives the length of the full text; 0 on failure,
  /// with buffer then holding an empty text.
  /// Default: 0.
  virtual UINT GetSystemDirectory(char16_t* buffer, UINT size);

  /// The text that names the volume holding directory, as GetVolumeSerialNumber
  /// takes it. The caller passes a directory of at least 2 characters.
  /// Default: DriveLetterRoot.
  virtual CString VolumeRootOf(const CString& directory);

  /// The serial number of the volume named by root; a failure when the volume cannot
  /// be asked. Default: a failure without words.
  virtual PlatformResult<DWORD> GetVolumeSerialNumber(const CString& root);

  /// Fills both sizes; cannot fail. Default: both 0.
  virtual void GlobalMemoryStatus(MEMORYSTATUS& status);

  /// Fills the version fields of info and gives why the operating system's name
  /// (szCSDVersion) was not found, in the system's words, empty where it was or where
  /// the platform has none to find; a failure leaves info as it was. Default: a
  /// failure without words.
  virtual PlatformResult<CString> GetVersionEx(OSVERSIONINFOW& info);

  /// How the last GetAdaptersInfo call ordered the adapters, where the platform ranks
  /// them itself; nullopt where it lists them as the system gives them.
  virtual std::optional<AdapterChoice> LastAdapterChoice() { return std::nullopt; }

  /// Whether this machine is a virtual machine or a container, from what it shows
  /// of itself; asks nothing that a request holds. Default: unknown, no evidence.
  virtual Virtualization DescribeVirtualization();

  /// The platform in force: the one installed last, else the build's own.
  static Platform& Current();
  /// Installs platform (null restores the build's own) and gives the previous one,
  /// null when that was the build's own.
  static Platform* Install(Platform* platform);
};

/// The build's own implementation for the machine it runs on.
Platform& NativePlatform();

/// The drive-letter root "%c:\" of a directory's first character, as in "C:\" for
/// C:\WINDOWS\system32: how a Windows directory names its volume. directory must
/// not be empty.
CString DriveLetterRoot(const CString& directory);
