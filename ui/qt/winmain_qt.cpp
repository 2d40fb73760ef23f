// Qt: the window system under the window layer is the Qt application.
#include "ui/winmain.h"

#include <QApplication>
#include <QFileInfo>

#include "classlib/cstring.h"
#include "ui/qt/font_warmup_qt.h"
#include "ui/qt/text_qt.h"
#include "ui/qt/translations_qt.h"
#include "ui/qt/window_system_qt.h"

namespace {

QApplication* g_qtApp = nullptr;

}  // namespace

void StartWindowSystem(int& argc, char** argv) {
  if (!QApplication::instance()) {
    // Reading the font configuration overlaps with connecting to the display.
    StartFontConfigurationLoad();
    g_qtApp = StartQtApplication(argc, argv);
    LoadQtTranslations(*g_qtApp);
  }
}

CString ProgramTitle() { return FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()); }

void SetWindowSystemVersion(const char* versionText) {
  QCoreApplication::setApplicationVersion(QString::fromUtf8(versionText));
}

void StopWindowSystem() {
  WaitForFontConfiguration();
  delete g_qtApp;
  g_qtApp = nullptr;
}
