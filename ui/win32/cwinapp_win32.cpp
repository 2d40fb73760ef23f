// Windows: the application object's message loop; icons from the program's resources.
#include "ui/cwinapp.h"

#include "ui/win32/calls_win32.h"

/// An icon loaded from the resources; the system shares it, so it is never destroyed.
class IconImage {
 public:
  HICON handle = nullptr;
};

int CWinApp::Run() {
  win32::RunMessageLoop();
  return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) {
  auto found = m_icons.find(id);
  if (found != m_icons.end()) return found->second->handle;
  void* loaded = win32::LoadProgramIcon(id);
  if (!loaded) return nullptr;
  auto icon = std::make_shared<IconImage>();
  icon->handle = static_cast<HICON>(loaded);
  HICON handle = icon->handle;
  m_icons.emplace(id, std::move(icon));
  return handle;
}
