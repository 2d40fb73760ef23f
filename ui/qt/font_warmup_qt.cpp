#include "ui/qt/font_warmup_qt.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Joined at the latest when the program ends, also where the window layer was
// started without AfxWinMain (as the tests start it).
struct Loader {
  std::thread thread;
  ~Loader() {
    if (thread.joinable()) thread.join();
  }
};

std::mutex g_mutex;
Loader g_loader;
bool g_started = false;

}  // namespace

void StartFontConfigurationLoad() {
  const std::lock_guard lock(g_mutex);
  if (g_started) return;
  g_started = true;
  try {
    // FcInit installs the configuration as the current one; fontconfig swaps it in
    // atomically, so a lookup that comes first loads its own and nothing breaks.
    g_loader.thread = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // Without a thread the first font lookup loads the configuration, as it would anyway.
  }
}

void WaitForFontConfiguration() {
  const std::lock_guard lock(g_mutex);
  if (g_loader.thread.joinable()) g_loader.thread.join();
}
