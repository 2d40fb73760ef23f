// Windows: the start and the end of the window layer, and the real message box.
#include "ui/winmain.h"

#include "classlib/messagebox.h"
#include "ui/cwinapp.h"
#include "ui/cwnd.h"
#include "ui/ui_hooks.h"
#include "ui/win32/win32_calls.h"

namespace {

/// The real message box: the icon the type asks for (an OK box that names none shows
/// the exclamation icon), the application title as caption, owned by the main window
/// once it exists.
int WindowMessageBox(const CString& text, UINT type, UINT /*helpId*/) {
  MessageBoxRequest request;
  request.text = text;
  request.type = type;
  CWinApp* app = AfxGetApp();
  request.caption = app && app->m_pszAppName ? CString(app->m_pszAppName) : CString(win32::ProgramBaseName());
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
