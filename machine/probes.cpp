#include "machine/probes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "classlib/exceptions.h"
#include "classlib/platform.h"
#include "machine/machine_tag.h"
#include "machine/system_snapshot.h"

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

}  // namespace

bool GetCpuSerialText(CString& text) {
  text.Empty();
  Platform& platform = Platform::Current();

  const CpuidRegisters vendor = platform.Cpuid(0);
  if (vendor.ecx != 0x6C65746E) return false;  // "ntel"
  if (vendor.edx != 0x49656E69) return false;  // "ineI"
  if (vendor.ebx != 0x756E6547) return false;  // "Genu"

  const CpuidRegisters features = platform.Cpuid(1);
  if ((features.eax & 0x670) == 0) return false;
  if ((features.edx & 0x40000) == 0) return false;  // no processor serial number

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

int GetFirstAdapterAddress(BYTE (&address)[6]) {
  std::fill(std::begin(address), std::end(address), BYTE{0});
  Platform& platform = Platform::Current();

  DWORD size = kFirstAdapterBufferSize;
  auto buffer = AllocateAdapterBuffer(size);
  DWORD result = platform.GetAdaptersInfo(buffer.get(), size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer = AllocateAdapterBuffer(size);
    result = platform.GetAdaptersInfo(buffer.get(), size);
  }
  if (result != ERROR_SUCCESS) return 0;

  IP_ADAPTER_INFO first;
  std::memcpy(&first, buffer.get(), sizeof first);
  for (UINT i = 0; i < first.AddressLength && i < 6; ++i) address[i] = first.Address[i];
  return 1;
}

int MachineTag::Collect(const MachineTag& wanted) {
  m_nTagWord = 0;
  m_bCpuSerial = wanted.m_bCpuSerial;
  m_bSystemInfo = wanted.m_bSystemInfo;
  m_bMacAddress = wanted.m_bMacAddress;
  m_bVolumeSerial = wanted.m_bVolumeSerial;

  if (m_bCpuSerial) ReadCpuSerial();
  if (m_bVolumeSerial) ReadVolumeSerial();
  if (m_bMacAddress) ReadMacAddress();
  if (m_bSystemInfo) {
    SystemSnapshot snapshot;
    TakeSystemSnapshot(snapshot);
    CString memory;
    CString os;
    CString processor;
    snapshot.FormatMemoryText(memory);
    snapshot.FormatOsText(os);
    snapshot.FormatProcessorText(processor);
    m_astrSystemInfo.Add(memory);
    m_astrSystemInfo.Add(os);
    m_astrSystemInfo.Add(processor);
    m_strProcessor = processor;
    m_bSystemInfo = 1;
  }
  return 1;
}

int MachineTag::ReadCpuSerial() {
  m_bCpuSerial = 0;
  m_strCpuSerial.Empty();
  if (!GetCpuSerialText(m_strCpuSerial)) return 0;
  m_bCpuSerial = 1;
  return 1;
}

int MachineTag::ReadMacAddress() {
  m_bMacAddress = 0;
  BYTE b[6];
  if (!GetFirstAdapterAddress(b)) return 0;
  m_bMacAddress = 1;
  m_strMacAddress.Format(u"%02x-%02x-%02x-%02x-%02x-%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  m_strMacAddress.MakeUpper();
  return 1;
}

int MachineTag::ReadVolumeSerial() {
  m_bVolumeSerial = 0;
  m_strVolumeSerial.Empty();
  Platform& platform = Platform::Current();

  char16_t directory[kSystemDirectoryChars] = {};
  platform.GetSystemDirectory(directory, kSystemDirectoryChars);
  directory[kSystemDirectoryChars - 1] = 0;  // a platform that filled it all still leaves a text
  const CString d(directory);
  if (d.GetLength() < 2) return 0;

  const CString root = platform.VolumeRootOf(d);
  DWORD serial = 0;
  if (!platform.GetVolumeSerialNumber(root, serial) || serial == 0) return 0;
  m_strVolumeSerial.Format(u"%d", serial);
  m_bVolumeSerial = 1;
  return 1;
}
