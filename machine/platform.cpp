#include "machine/platform.h"

namespace {
Platform* g_installed = nullptr;
}  // namespace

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
