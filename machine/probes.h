#pragma once

#include <array>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/result.h"
#include "classlib/types.h"

/// what, then ": " and reason where there is one.
CString WithReason(const CString& what, const CString& reason);

/// Why a probe found nothing, in words for a person: which processor this is, "no
/// adapter" or why the list cannot be read, which volume cannot be asked, with the
/// system's reason where it gives one.
struct ProbeError {
  CString message;
};

template <class T>
using ProbeResult = Result<T, ProbeError>;

/// On a "GenuineIntel" processor that offers its serial number (signature AND 0x670
/// nonzero, feature bit 18 set), "%d-%d-%d" of the numbers made from the signature and
/// CPUID leaf 3.
ProbeResult<CString> ProbeCpuSerial();

/// The first adapter's hardware address, at most 6 bytes of it, the rest zeros; a
/// failure when the platform has no adapter list to give. Raises CMemoryException when
/// the list's buffer cannot be allocated.
ProbeResult<std::array<BYTE, 6>> ProbeAdapterAddress();

/// The serial number of the volume holding the system directory as "%d"; a failure
/// when the directory is unknown, the volume cannot be asked or its serial number is 0.
ProbeResult<CString> ProbeVolumeSerial();

/// The processor serial's probe in its described form: true with text the serial
/// number (ProbeCpuSerial), else false with text empty.
bool GetCpuSerialText(CString& text);

/// The adapter's probe in its described form: copies ProbeAdapterAddress's bytes into
/// address and gives 1, or gives 0 with address all zeros.
int GetFirstAdapterAddress(BYTE (&address)[6]);

/// An item that a record made on this machine leaves out, and why.
struct MissingItem {
  std::string item;  // "processor serial", "volume serial", "adapter address", "operating-system name"
  CString reason;
};
