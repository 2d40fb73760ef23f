#include "machine/probes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "classlib/exceptions.h"
#include "machine/platform.h"

namespace {

// The first request for the adapter list offers 648 bytes: one record in the
// Windows layout, and at least one of ours.
constexpr DWORD kFirstAdapterBufferSize = 648;
static_assert(sizeof(IP_ADAPTER_INFO) <= kFirstAdapterBufferSize);

constexpr UINT kSystemDirectoryChars = 200;

// A zeroed heap buffer of at least one record, so that reading the first record
// never runs past it whatever size the platform asked for.
std::unique_ptr<BYTE[]> AllocateAdapterBuffer(DWORD size) {
  const size_t bytes = std::max<size_t>(size, sizeof(IP_ADAPTER_INFO));
  return WithMemoryException([bytes] { return std::make_unique<BYTE[]>(bytes); });
}

// The twelve vendor characters of CPUID leaf 0 (EBX, EDX, ECX), or a note that there
// are none.
CString VendorName(const CpuidRegisters& r) {
  std::u16string name;
  for (DWORD word : {r.ebx, r.edx, r.ecx}) {
    for (int shift = 0; shift < 32; shift += 8) {
      const auto c = static_cast<char16_t>((word >> shift) & 0xFF);
      if (c) name.push_back(c >= 0x20 && c < 0x7F ? c : u'?');
    }
  }
  return name.empty() ? CString(u"no vendor name through CPUID") : CString(name);
}

CString AdapterFailure(Platform& platform, DWORD result) {
  if (result == ERROR_NO_DATA) return u"no adapter with a hardware address";
  CString what;
  what.Format(u"the adapter list cannot be read (error %u)", result);
  return WithReason(what, platform.LastErrorText());
}

}  // namespace

CString WithReason(const CString& what, const CString& reason) {
  return reason.IsEmpty() ? what : what + u": " + reason;
}

bool GetCpuSerialText(CString& text, CString* why) {
  text.Empty();
  Platform& platform = Platform::Current();

  const CpuidRegisters vendor = platform.Cpuid(0);
  if (vendor.ecx != 0x6C65746E || vendor.edx != 0x49656E69 || vendor.ebx != 0x756E6547) {  // "GenuineIntel"
    if (why) *why = CString(u"this processor offers none (") + VendorName(vendor) + u")";
    return false;
  }

  const CpuidRegisters features = platform.Cpuid(1);
  if ((features.eax & 0x670) == 0 || (features.edx & 0x40000) == 0) {  // no processor serial number
    if (why) *why = u"this processor offers none (GenuineIntel without the serial number feature)";
    return false;
  }

  const DWORD s = platform.Cpuid(1).eax;
  const CpuidRegisters serial = platform.Cpuid(3);
  const DWORD l = serial.ecx;
  const DWORD m = serial.edx;

  const auto a = static_cast<LONG>((s & 0xFF) | ((m & 0xFF) << 8) | ((l & 0xFFFF) << 16));
  const auto b = static_cast<LONG>(l >> 16);
  const LONG c = 0;
  text.Format(u"%d-%d-%d", a, b, c);
  return true;
}

int GetFirstAdapterAddress(BYTE (&address)[6], CString* why) {
  std::fill(std::begin(address), std::end(address), BYTE{0});
  Platform& platform = Platform::Current();

  DWORD size = kFirstAdapterBufferSize;
  auto buffer = AllocateAdapterBuffer(size);
  DWORD result = platform.GetAdaptersInfo(buffer.get(), size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer = AllocateAdapterBuffer(size);
    result = platform.GetAdaptersInfo(buffer.get(), size);
  }
  if (result != ERROR_SUCCESS) {
    if (why) *why = AdapterFailure(platform, result);
    return 0;
  }

  IP_ADAPTER_INFO first;
  std::memcpy(&first, buffer.get(), sizeof first);
  for (UINT i = 0; i < first.AddressLength && i < 6; ++i) address[i] = first.Address[i];
  return 1;
}

bool GetVolumeSerialText(CString& text, CString* why) {
  text.Empty();
  Platform& platform = Platform::Current();

  char16_t directory[kSystemDirectoryChars] = {};
  platform.GetSystemDirectory(directory, kSystemDirectoryChars);
  directory[kSystemDirectoryChars - 1] = 0;  // a platform that filled it all still leaves a text
  const CString d(directory);
  if (d.GetLength() < 2) {
    if (why) *why = u"the system directory is unknown";
    return false;
  }

  const CString root = platform.VolumeRootOf(d);
  DWORD serial = 0;
  if (!platform.GetVolumeSerialNumber(root, serial)) {
    if (why) *why = WithReason(CString(u"the volume of ") + root + u" cannot be asked", platform.LastErrorText());
    return false;
  }
  if (serial == 0) {
    if (why) *why = CString(u"the volume of ") + root + u" has no serial number (0)";
    return false;
  }
  text.Format(u"%d", serial);
  return true;
}
