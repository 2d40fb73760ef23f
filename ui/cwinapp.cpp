#include "ui/cwinapp.h"

#include <QApplication>
#include <QFileInfo>

#include "classlib/messagebox.h"
#include "ui/qt_bridge.h"
#include "ui/ui_hooks.h"

namespace {

CWinApp* g_app = nullptr;
QApplication* g_qtApp = nullptr;

/// The real message box: one OK button, the icon the type asks for (an OK box that
/// names none shows the exclamation icon), the application title as caption, owned
/// by the main window once it exists.
int WindowMessageBox(const CString& text, UINT type, UINT /*helpId*/) {
  MessageBoxRequest request;
  request.text = text;
  request.type = type;
  CWinApp* app = AfxGetApp();
  request.caption = app && app->m_pszAppName ? CString(app->m_pszAppName) : FromQString(QCoreApplication::applicationName());
  switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: request.icon = MessageBoxIcon::Critical; break;
    case MB_ICONQUESTION: request.icon = MessageBoxIcon::Question; break;
    case MB_ICONASTERISK: request.icon = MessageBoxIcon::Information; break;
    default: request.icon = MessageBoxIcon::Warning; break;
  }
  request.applicationModal = (type & MB_SYSTEMMODAL) != 0;
  CWnd* main = AfxGetMainWnd();
  request.owner = main && main->GetSafeHwnd() ? main : nullptr;
  return PresentMessageBox(request);
}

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

void AfxWinInit(int& argc, char** argv) {
  if (!QApplication::instance()) g_qtApp = new QApplication(argc, argv);
  if (g_app && g_app->m_strAppName.IsEmpty()) {
    g_app->m_strAppName = FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    g_app->m_pszAppName = g_app->m_strAppName.c_str();
  }
  AfxSetMessageBoxHandler(WindowMessageBox);
}

int AfxWinMain(int argc, char** argv, const char* versionText) {
  AfxWinInit(argc, argv);
  QCoreApplication::setApplicationVersion(QString::fromUtf8(versionText));
  int code = 1;
  if (CWinApp* app = AfxGetApp()) code = app->InitInstance() ? app->Run() : app->ExitInstance();
  AfxSetMessageBoxHandler({});
  delete g_qtApp;
  g_qtApp = nullptr;
  return code;
}

BOOL AfxSocketInit(void*) { return StartSockets() ? TRUE : FALSE; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

int GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? 32 : 0; }

int ShellExecute(HWND, const char16_t* verb, const char16_t* file, const char16_t*, const char16_t*, int) {
  if (!file || !*file || (verb && CString(verb) != u"open")) return 0;
  return OpenInFileManager(CString(file)) ? 33 : 0;
}
