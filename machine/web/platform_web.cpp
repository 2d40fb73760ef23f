#include "machine/platform.h"

// The reader's page in a browser describes no machine: it only reads requests. A
// browser offers none of the items, so each call answers as a machine without them.

namespace {

class WebPlatform : public Platform {
 public:
  CpuidRegisters Cpuid(DWORD) override { return {}; }
  DWORD GetAdaptersInfo(void*, DWORD&) override { return ERROR_NO_DATA; }
  UINT GetSystemDirectory(char16_t* buffer, UINT size) override {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  CString VolumeRootOf(const CString& directory) override { return directory; }
  BOOL GetVolumeSerialNumber(const CString&, DWORD&) override { return 0; }
  void GlobalMemoryStatus(MEMORYSTATUS& status) override { status = {}; }
  BOOL GetVersionEx(OSVERSIONINFOW&) override { return 0; }
  CString LastErrorText() override { return CString::FromUtf8("a web page sees no machine"); }
};

}  // namespace

Platform& NativePlatform() {
  static WebPlatform platform;
  return platform;
}
