#include "machine/platform.h"

namespace {
Platform* g_installed = nullptr;
}  // namespace

CpuidRegisters Platform::Cpuid(DWORD) { return {}; }

PlatformResult<> Platform::GetAdaptersInfo(void*, DWORD&) { return Fail(PlatformError{ERROR_NO_DATA, {}}); }

UINT Platform::GetSystemDirectory(char16_t* buffer, UINT size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}

CString Platform::VolumeRootOf(const CString& directory) { return DriveLetterRoot(directory); }

PlatformResult<DWORD> Platform::GetVolumeSerialNumber(const CString&) { return Fail(PlatformError{}); }

void Platform::GlobalMemoryStatus(MEMORYSTATUS& status) {
  status.dwTotalPhys = 0;
  status.dwAvailPhys = 0;
}

PlatformResult<CString> Platform::GetVersionEx(OSVERSIONINFOW&) { return Fail(PlatformError{}); }

Virtualization Platform::DescribeVirtualization() { return {}; }

Platform& Platform::Current() { return g_installed ? *g_installed : NativePlatform(); }

Platform* Platform::Install(Platform* platform) {
  Platform* previous = g_installed;
  g_installed = platform;
  return previous;
}

CString DriveLetterRoot(const CString& directory) {
  CString root;
  root.Format(u"%c:\\", directory.GetAt(0));
  return root;
}
