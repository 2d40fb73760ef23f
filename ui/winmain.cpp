#include "ui/winmain.h"

#include "classlib/messagebox.h"
#include "ui/cwinapp.h"
#include "ui/desktop.h"

// The start and the end of the window layer around the application object, the same
// on both sides; each side's window system starts and ends in winmain_qt.cpp or
// winmain_win32.cpp.

void AfxWinInit(int& argc, char** argv) {
  StartWindowSystem(argc, argv);
  if (CWinApp* app = AfxGetApp()) app->SetTitleIfNone(ProgramTitle());
  AfxSetMessageBoxHandler(ApplicationMessageBox);
}

int AfxWinMain(int argc, char** argv, const char* versionText) {
  AfxWinInit(argc, argv);
  SetWindowSystemVersion(versionText);
  int code = 1;
  if (CWinApp* app = AfxGetApp()) code = app->InitInstance() ? app->Run() : app->ExitInstance();
  AfxSetMessageBoxHandler({});
  StopWindowSystem();
  return code;
}
