// Windows: the start and the end of the window layer, and the real message box.
#include "ui/winmain.h"

#include "classlib/messagebox.h"
#include "ui/cwinapp.h"
#include "ui/system_desktop.h"
#include "ui/win32/win32_calls.h"

namespace {

/// The real message box (PresentApplicationMessageBox); before there is an
/// application title, the program's name is the caption.
int WindowMessageBox(const CString& text, UINT type, UINT /*helpId*/) {
  return PresentApplicationMessageBox(text, type, CString(win32::ProgramBaseName()));
}

}  // namespace

void AfxWinInit(int&, char**) {
  if (CWinApp* app = AfxGetApp(); app && app->m_strAppName.IsEmpty()) {
    app->m_strAppName = CString(win32::ProgramBaseName());
    app->m_pszAppName = app->m_strAppName.c_str();
  }
  AfxSetMessageBoxHandler(WindowMessageBox);
}

int AfxWinMain(int argc, char** argv, const char*) {
  AfxWinInit(argc, argv);
  int code = 1;
  if (CWinApp* app = AfxGetApp()) code = app->InitInstance() ? app->Run() : app->ExitInstance();
  AfxSetMessageBoxHandler({});
  return code;
}
