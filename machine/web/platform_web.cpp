#include "machine/platform.h"

// The reader's page in a browser describes no machine: it only reads requests. A
// browser offers none of the items, so each call answers as a machine without them.

namespace {

// Every call but the version answers through the seam's defaults, as a machine
// without the item; the version says why there is none.
class WebPlatform : public Platform {
 public:
  PlatformResult<CString> GetVersionEx(OSVERSIONINFOW&) override {
    return Fail(PlatformError{0, CString::FromUtf8("a web page sees no machine")});
  }
};

}  // namespace

Platform& NativePlatform() {
  static WebPlatform platform;
  return platform;
}
