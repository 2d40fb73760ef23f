#include "machine/platform.h"

// The reader's page in a browser describes no machine: it only reads requests. A
// browser offers none of the items, so each call answers as a machine without them.

namespace {

class WebPlatform : public Platform {
 public:
  CpuidRegisters Cpuid(DWORD) override { return {}; }
  PlatformResult<> GetAdaptersInfo(void*, DWORD&) override { return Fail(PlatformError{ERROR_NO_DATA, Nothing()}); }
  UINT GetSystemDirectory(char16_t* buffer, UINT size) override {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  CString VolumeRootOf(const CString& directory) override { return directory; }
  PlatformResult<DWORD> GetVolumeSerialNumber(const CString&) override { return Fail(PlatformError{0, Nothing()}); }
  void GlobalMemoryStatus(MEMORYSTATUS& status) override { status = {}; }
  PlatformResult<CString> GetVersionEx(OSVERSIONINFOW&) override { return Fail(PlatformError{0, Nothing()}); }

 private:
  static CString Nothing() { return CString::FromUtf8("a web page sees no machine"); }
};

}  // namespace

Platform& NativePlatform() {
  static WebPlatform platform;
  return platform;
}
