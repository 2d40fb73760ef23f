#include "ui/winmain.h"

#include <QApplication>
#include <QFileInfo>

#include "classlib/messagebox.h"
#include "ui/cwinapp.h"
#include "ui/cwnd.h"
#include "ui/qt_text.h"
#include "ui/ui_hooks.h"

namespace {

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

void AfxWinInit(int& argc, char** argv) {
  if (!QApplication::instance()) g_qtApp = new QApplication(argc, argv);
  if (CWinApp* app = AfxGetApp(); app && app->m_strAppName.IsEmpty()) {
    app->m_strAppName = FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    app->m_pszAppName = app->m_strAppName.c_str();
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
