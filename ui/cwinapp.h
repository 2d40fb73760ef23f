#pragma once

#include <map>
#include <memory>

#include "classlib/cstring.h"
#include "ui/cmdtarget.h"
#include "ui/cwnd.h"
#include "ui/wintypes.h"

/// The application object. Exactly one exists, constructed before AfxWinMain runs.
class CWinApp : public CCmdTarget {
 public:
  /// appName null: the title is the executable's file name without folder and extension.
  explicit CWinApp(const char16_t* appName = nullptr);
  ~CWinApp() override;

  /// The application's start-up; TRUE runs the message loop, FALSE ends the process.
  virtual BOOL InitInstance();
  /// The message loop; gives the exit code.
  virtual int Run();
  /// Processing at exit; gives the exit code.
  virtual int ExitInstance();

  /// The icon resource with that id in the standard big size (with its small image
  /// alongside), or null when there is none. The application keeps it.
  HICON LoadIcon(UINT id);
  /// The help command: this layer has no help viewer, so there is nothing to show.
  void OnHelp();

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

  /// The application title: the caption of every message box.
  const char16_t* m_pszAppName = nullptr;
  /// The main window; the owner of message boxes once it has been created.
  CWnd* m_pMainWnd = nullptr;

 private:
  friend void AfxWinInit(int& argc, char** argv);
  CString m_strAppName;
  std::map<UINT, std::unique_ptr<IconImage>> m_icons;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

/// Starts the window layer once: the Qt application, the application title, the
/// real message box. argc and argv must outlive the process's use of Qt.
void AfxWinInit(int& argc, char** argv);
/// AfxWinInit, then the application object's InitInstance and Run or ExitInstance;
/// gives the exit code. versionText becomes the application version.
int AfxWinMain(int argc, char** argv, const char* versionText);

/// Starts the sockets layer; TRUE when it is usable.
BOOL AfxSocketInit(void* data = nullptr);
/// Registers common control classes; the Qt widgets need no registration.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
/// SM_CXICON and SM_CYICON: the big icon size, 32; 0 for anything else.
int GetSystemMetrics(int index);
/// Verb "open" shows file (a folder or a file) through the desktop; no command line is
/// ever built. Gives a value above 32 when the desktop took it, 0 otherwise.
int ShellExecute(HWND window, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                 const char16_t* directory, int showCommand);
