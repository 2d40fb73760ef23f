#include "ui/cwinapp.h"

// What the application object is on either side; its message loop and its icons are
// each side's (qt/cwinapp_qt.cpp, win32/cwinapp_win32.cpp).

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

void CWinApp::SetTitleIfNone(const CString& title) {
  if (!m_strAppName.IsEmpty()) return;
  m_strAppName = title;
  m_pszAppName = m_strAppName.c_str();
}

const MessageMap* CWinApp::ThisMessageMap() {
  static const MessageMap map{CCmdTarget::ThisMessageMap(), {}};
  return &map;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
