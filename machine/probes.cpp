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

Failed<ProbeError> None(CString why) { return Fail(ProbeError{std::move(why)}); }

CString AdapterFailure(const PlatformError& error) {
  if (error.code == ERROR_NO_DATA) return u"no adapter with a hardware address";
  CString what;
  what.Format(u"the adapter list cannot be read (error %u)", error.code);
  return WithReason(what, error.message);
}

}  // namespace

CString WithReason(const CString& what, const CString& reason) {
  return reason.IsEmpty() ? what : what + u": " + reason;
}

ProbeResult<CString> ProbeCpuSerial() {
  Platform& platform = Platform::Current();

  const CpuidRegisters vendor = platform.Cpuid(0);
  if (vendor.ecx != 0x6C65746E || vendor.edx != 0x49656E69 || vendor.ebx != 0x756E6547) {  // "GenuineIntel"
    return None(CString(u"this processor offers none (") + VendorName(vendor) + u")");
  }

  const CpuidRegisters features = platform.Cpuid(1);
  if ((features.eax & 0x670) == 0 || (features.edx & 0x40000) == 0) {  // no processor serial number
    return None(u"this processor offers none (GenuineIntel without the serial number feature)");
  }

  const DWORD s = platform.Cpuid(1).eax;
  const CpuidRegisters serial = platform.Cpuid(3);
  const DWORD l = serial.ecx;
  const DWORD m = serial.edx;

  const auto a = static_cast<LONG>((s & 0xFF) | ((m & 0xFF) << 8) | ((l & 0xFFFF) << 16));
  const auto b = static_cast<LONG>(l >> 16);
  const LONG c = 0;
  CString text;
  text.Format(u"%d-%d-%d", a, b, c);
  return text;
}

bool GetCpuSerialText(CString& text) {
  text.Empty();
  ProbeResult<CString> serial = ProbeCpuSerial();
  if (!serial) return false;
  text = std::move(serial).value();
  return true;
}

ProbeResult<std::array<BYTE, 6>> ProbeAdapterAddress() {
  Platform& platform = Platform::Current();

  DWORD size = kFirstAdapterBufferSize;
  auto buffer = AllocateAdapterBuffer(size);
  PlatformResult<> listed = platform.GetAdaptersInfo(buffer.get(), size);
  if (!listed && listed.error().code == ERROR_BUFFER_OVERFLOW) {
    buffer = AllocateAdapterBuffer(size);
    listed = platform.GetAdaptersInfo(buffer.get(), size);
  }
  if (!listed) return None(AdapterFailure(listed.error()));

  IP_ADAPTER_INFO first;
  std::memcpy(&first, buffer.get(), sizeof first);
  std::array<BYTE, 6> address{};
  for (UINT i = 0; i < first.AddressLength && i < 6; ++i) address[i] = first.Address[i];
  return address;
}

int GetFirstAdapterAddress(BYTE (&address)[6]) {
  std::fill(std::begin(address), std::end(address), BYTE{0});
  const ProbeResult<std::array<BYTE, 6>> found = ProbeAdapterAddress();
  if (!found) return 0;
  std::copy(found->begin(), found->end(), address);
  return 1;
}

ProbeResult<CString> ProbeVolumeSerial() {
  Platform& platform = Platform::Current();

  char16_t directory[kSystemDirectoryChars] = {};
  platform.GetSystemDirectory(directory, kSystemDirectoryChars);
  directory[kSystemDirectoryChars - 1] = 0;  // a platform that filled it all still leaves a text
  const CString d(directory);
  if (d.GetLength() < 2) return None(u"the system directory is unknown");

  const CString root = platform.VolumeRootOf(d);
  const PlatformResult<DWORD> serial = platform.GetVolumeSerialNumber(root);
  if (!serial) return None(WithReason(CString(u"the volume of ") + root + u" cannot be asked", serial.error().message));
  if (*serial == 0) return None(CString(u"the volume of ") + root + u" has no serial number (0)");
  CString text;
  text.Format(u"%d", *serial);
  return text;
}
