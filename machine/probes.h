#pragma once

#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/types.h"

/// what, then ": " and reason where there is one.
CString WithReason(const CString& what, const CString& reason);

/// On a "GenuineIntel" processor that offers its serial number (signature AND 0x670
/// nonzero, feature bit 18 set), text becomes "%d-%d-%d" of the numbers made from
/// the signature and CPUID leaf 3, and the result is true. Otherwise false, with
/// text empty and why, when given, saying which processor this is.
bool GetCpuSerialText(CString& text, CString* why = nullptr);

/// Copies the first adapter's hardware address into address, at most 6 bytes, the
/// rest zeros, and gives 1. Gives 0, with address all zeros, when the platform has
/// no adapter list to give; why, when given, then tells "no adapter" from a list
/// that cannot be read. Raises CMemoryException when the list's buffer cannot be
/// allocated.
int GetFirstAdapterAddress(BYTE (&address)[6], CString* why = nullptr);

/// The serial number of the volume holding the system directory as "%d", and true.
/// False, with text empty, when the directory is unknown, the volume cannot be asked
/// or its serial number is 0; why, when given, says which.
bool GetVolumeSerialText(CString& text, CString* why = nullptr);

/// An item that a record made on this machine leaves out, and why.
struct MissingItem {
  std::string item;  // "processor serial", "volume serial", "adapter address", "operating-system name"
  CString reason;
};
