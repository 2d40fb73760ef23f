#include "ui/winmain.h"

#include <QApplication>
#include <QFileInfo>

#include "classlib/messagebox.h"
#include "ui/cwinapp.h"
#include "ui/font_warmup.h"
#include "ui/qt/qt_translations.h"
#include "ui/qt_text.h"
#include "ui/system_desktop.h"

namespace {

QApplication* g_qtApp = nullptr;

/// The real message box (PresentApplicationMessageBox); before there is an
/// application title, the program's name is the caption.
int WindowMessageBox(const CString& text, UINT type, UINT /*helpId*/) {
  return PresentApplicationMessageBox(text, type, FromQString(QCoreApplication::applicationName()));
}

}  // namespace

void AfxWinInit(int& argc, char** argv) {
  if (!QApplication::instance()) {
    // Reading the font configuration overlaps with connecting to the display.
    StartFontConfigurationLoad();
    g_qtApp = new QApplication(argc, argv);
    LoadQtTranslations(*g_qtApp);
  }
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
  WaitForFontConfiguration();
  delete g_qtApp;
  g_qtApp = nullptr;
  return code;
}
