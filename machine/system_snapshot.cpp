#include "machine/system_snapshot.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "machine/platform.h"

void TakeSystemSnapshot(SystemSnapshot& snapshot) {
  std::memset(&snapshot, 0, sizeof snapshot);
  Platform& platform = Platform::Current();

  MEMORYSTATUS memory{};
  platform.GlobalMemoryStatus(memory);
  snapshot.m_nTotalPhys = memory.dwTotalPhys;
  snapshot.m_nAvailPhys = memory.dwAvailPhys;

  OSVERSIONINFOW version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  // Its result is not looked at: a failure leaves the structure as prepared.
  (void)platform.GetVersionEx(version);
  bool known = true;
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      // This family packs the whole version into the build number.
      snapshot.m_nMajorVersion = static_cast<LONG>(version.dwBuildNumber >> 24);
      snapshot.m_nMinorVersion = static_cast<LONG>((version.dwBuildNumber >> 16) & 0xFF);
      snapshot.m_nBuildNumber = static_cast<LONG>(version.dwBuildNumber & 0xFFFF);
      snapshot.m_nPlatform = SystemSnapshot::platformWindows;
      break;
    case VER_PLATFORM_WIN32_NT:
    case VER_PLATFORM_LINUX:
      snapshot.m_nMajorVersion = static_cast<LONG>(version.dwMajorVersion);
      snapshot.m_nMinorVersion = static_cast<LONG>(version.dwMinorVersion);
      snapshot.m_nBuildNumber = static_cast<LONG>(version.dwBuildNumber);
      snapshot.m_nPlatform = version.dwPlatformId == VER_PLATFORM_LINUX ? SystemSnapshot::platformLinux
                                                                        : SystemSnapshot::platformNT;
      break;
    default:
      known = false;
      break;
  }
  if (known) {
    // At most 127 units and always terminated, even if the platform left no NUL.
    const char16_t* csd = version.szCSDVersion;
    const auto length = std::find(csd, csd + std::size(version.szCSDVersion) - 1, u'\0') - csd;
    std::copy_n(csd, length, snapshot.m_szCSDVersion);
    snapshot.m_szCSDVersion[length] = 0;
  }

  const DWORD signature = platform.Cpuid(1).eax;
  snapshot.m_nProcessorType = static_cast<LONG>((signature >> 12) & 0x3);
  snapshot.m_nFamily = static_cast<LONG>((signature >> 8) & 0xF);
  snapshot.m_nModel = static_cast<LONG>((signature >> 4) & 0xF);
  snapshot.m_nStepping = static_cast<LONG>(signature & 0xF);
}

void FormatByteCount(DWORD count, CString& text) {
  double value = static_cast<double>(count);
  const char16_t* unit;
  if (count == 1) {
    unit = u"byte";
  } else if (count < 1000) {
    unit = u"bytes";
  } else if (count < 1000000) {
    value /= 1000.0;
    unit = u"kilobytes";
  } else if (count < 1000000000) {
    value /= 1000000.0;
    unit = u"megabytes";
  } else {
    value /= 1000000000.0;
    unit = u"gigabytes";
  }
  text.Format(u"%1.2f %s", value, unit);
}

void SystemSnapshot::FormatMemoryText(CString& text) const {
  CString total;
  CString avail;
  FormatByteCount(m_nTotalPhys, total);
  FormatByteCount(m_nAvailPhys, avail);
  text.Format(u"%s Total Physical Memory, %s Avail. Physical Memory", total, avail);
}

void SystemSnapshot::FormatOsText(CString& text) const {
  const char16_t* name;
  switch (m_nPlatform) {
    case platformNT:
      name = u"Windows NT/2000";
      break;
    case platformLinux:
      name = u"Linux";
      break;
    default:
      name = u"Windows 95/98";
      break;
  }
  const char16_t* separator = m_szCSDVersion[0] != 0 ? u" " : u"";
  text.Format(u"%s, v%d.%d.%d%s%s", name, m_nMajorVersion, m_nMinorVersion, m_nBuildNumber, separator,
              m_szCSDVersion);
}

void SystemSnapshot::FormatProcessorText(CString& text) const {
  const char16_t* type;
  switch (m_nProcessorType) {
    case 0: type = u"Original OEM"; break;
    case 1: type = u"OverDrive"; break;
    case 2: type = u"Dual"; break;
    default: type = u"unknown"; break;
  }
  const char16_t* family;
  switch (m_nFamily) {
    case 3: family = u"386"; break;
    case 4: family = u"486"; break;
    case 5: family = u"Pentium"; break;
    case 6: family = u"P6"; break;
    default: family = u"unknown"; break;
  }
  text.Format(u"%s Processor, %s Family, Model %d, Stepping %d", type, family, m_nModel, m_nStepping);
}
