#pragma once

#include "classlib/cstring.h"
#include "classlib/types.h"

/// On a "GenuineIntel" processor that offers its serial number (signature AND 0x670
/// nonzero, feature bit 18 set), text becomes "%d-%d-%d" of the numbers made from
/// the signature and CPUID leaf 3, and the result is true. Otherwise false, with
/// text empty.
bool GetCpuSerialText(CString& text);

/// Copies the first adapter's hardware address into address, at most 6 bytes, the
/// rest zeros, and gives 1. Gives 0, with address all zeros, when the platform has
/// no adapter list to give. Raises CMemoryException when the list's buffer cannot
/// be allocated.
int GetFirstAdapterAddress(BYTE (&address)[6]);
