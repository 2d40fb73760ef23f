#pragma once

#include <map>
#include <memory>

#include "classlib/cstring.h"
#include "ui/cmdtarget.h"
#include "ui/wintypes.h"

class CWnd;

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
  /// Processing at exit; gives the exit code, m_nExitCode.
  virtual int ExitInstance();

  /// The icon resource with that id in the standard big size (with its small image
  /// alongside), or null when there is none. The application keeps it.
  HICON LoadIcon(UINT id);
  /// The help command: this layer has no help viewer, so there is nothing to show.
  void OnHelp();
  /// Makes title the application title where the object was made without one
  /// (AfxWinInit gives it the program's title).
  void SetTitleIfNone(const CString& title);

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

  /// The application title: the caption of every message box.
  const char16_t* m_pszAppName = nullptr;
  /// The main window; the owner of message boxes once it has been created.
  CWnd* m_pMainWnd = nullptr;
  /// The process's exit code, which ExitInstance gives: 0 unless the application says
  /// otherwise, as a start-up that could not go on does.
  int m_nExitCode = 0;

 private:
  CString m_strAppName;
  // Each side's icon type is complete only in that side's files; a shared owner
  // brings its deleter along.
  std::map<UINT, std::shared_ptr<IconImage>> m_icons;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
