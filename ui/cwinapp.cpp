#include "ui/cwinapp.h"

#include <QApplication>

#include "ui/icon_image.h"
#include "ui/resources.h"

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
  QApplication::exec();
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT id) {
  auto found = m_icons.find(id);
  if (found != m_icons.end()) return found->second.get();
  std::unique_ptr<IconImage> icon = LoadIconResource(id);
  if (!icon) return nullptr;
  HICON handle = icon.get();
  m_icons.emplace(id, std::move(icon));
  return handle;
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
