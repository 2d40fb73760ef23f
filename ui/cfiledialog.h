#pragma once

#include "classlib/cstring.h"
#include "ui/wintypes.h"

class CWnd;

/// The settings of a file dialog run.
struct FileDialogSettings {
  DWORD Flags = 0;
  const char16_t* lpstrFilter = nullptr;  // description, patterns, ... each ended by a NUL; an empty entry ends the list
  DWORD nFilterIndex = 0;                 // from 1; 0 means the first pair
  const char16_t* lpstrInitialDir = nullptr;
  const char16_t* lpstrDefExt = nullptr;  // appended with a dot to a name typed without extension
  DWORD nMaxFile = MAX_PATH;              // room for the chosen path, its terminator included
};

/// The file dialog of the window layer over Qt's own (not the desktop's) file dialog.
class CFileDialog {
 public:
  /// filter is a list of '|'-separated description and pattern entries ending with
  /// "||". Flags holds the caller's options; OFN_OVERWRITEPROMPT asks before an
  /// existing file is taken.
  CFileDialog(BOOL openFileDialog, const char16_t* defaultExtension = nullptr, const char16_t* fileName = nullptr,
              DWORD flags = 0, const char16_t* filter = nullptr, CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  /// Shows the dialog, owned by the parent or else the main window. IDOK when the user
  /// confirmed a path that fits nMaxFile; IDCANCEL when cancelled or the path is too long.
  INT_PTR DoModal();
  /// The confirmed full path; empty before a confirmed run.
  CString GetPathName() const { return m_strPathName; }

  FileDialogSettings m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;
  CString m_strDefExt;
  CString m_strFileName;
  CString m_strPathName;
  CWnd* m_pParentWnd;
};
