#pragma once

#include "classlib/cstring.h"
#include "classlib/types.h"

/// The machine's memory sizes, operating-system version and processor signature,
/// taken in one pass, from which the three system description lines are made.
struct SystemSnapshot {
  // Values of m_nPlatform.
  static constexpr LONG platformWindows = 0;  // Windows 95/98, also any unrecognised platform
  static constexpr LONG platformNT = 1;
  static constexpr LONG platformLinux = 2;

  DWORD m_nTotalPhys;
  DWORD m_nAvailPhys;
  LONG m_nPlatform;
  LONG m_nMajorVersion;
  LONG m_nMinorVersion;
  LONG m_nBuildNumber;
  char16_t m_szCSDVersion[128];  // NUL-terminated service-pack text
  LONG m_nProcessorType;
  LONG m_nFamily;
  LONG m_nModel;
  LONG m_nStepping;

  /// text becomes "<total> Total Physical Memory, <avail> Avail. Physical Memory",
  /// each size as FormatByteCount gives it.
  void FormatMemoryText(CString& text) const;
  /// text becomes "<platform name>, v<major>.<minor>.<build>", followed by a space
  /// and the service-pack text when there is one.
  void FormatOsText(CString& text) const;
  /// text becomes "<type> Processor, <family> Family, Model <m>, Stepping <s>".
  void FormatProcessorText(CString& text) const;
};

/// Zeroes snapshot, then fills it from the platform in force: memory sizes, the
/// version decoded by platform id (an unknown id leaves the version zero and the
/// service-pack text empty), and the fields of the CPUID leaf 1 signature.
void TakeSystemSnapshot(SystemSnapshot& snapshot);

/// text becomes count in decimal units with two decimals and the unit word, the
/// unit chosen by the raw count: "1.00 byte", "999.00 bytes", "1.00 kilobytes",
/// "1000.00 megabytes", "4.29 gigabytes".
void FormatByteCount(DWORD count, CString& text);
