// Windows: the application object; icons from the program's resources.
#include "ui/cwinapp.h"

#include "ui/win32/win32_calls.h"

/// An icon loaded from the resources; the system shares it, so it is never destroyed.
class IconImage {
 public:
  HICON handle = nullptr;
};

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(const char16_t* appName) {
  g_app = this;
  if (appName) {
    m_strAppName = appName;
    m_pszAppName = m_strAppName.c_str();
  }
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

const MessageMap* CWinApp::ThisMessageMap() {
  static const MessageMap map{CCmdTarget::ThisMessageMap(), {}};
  return &map;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  win32::RunMessageLoop();
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT id) {
  auto found = m_icons.find(id);
  if (found != m_icons.end()) return found->second->handle;
  void* loaded = win32::LoadProgramIcon(id);
  if (!loaded) return nullptr;
  auto icon = std::make_unique<IconImage>();
  icon->handle = static_cast<HICON>(loaded);
  HICON handle = icon->handle;
  m_icons.emplace(id, std::move(icon));
  return handle;
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
