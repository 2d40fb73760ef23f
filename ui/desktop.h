#pragma once

#include <functional>
#include <vector>

#include "classlib/cstring.h"
#include "ui/file_filter.h"
#include "ui/wintypes.h"

class CWnd;

// The points where the window layer meets the desktop: message boxes, the file
// dialog, opening a folder, the sockets start. What both sides share is here and in
// desktop.cpp (the requests, their replacement by tests, the choice of icon and
// caption); each side's real calls are in qt/desktop_qt.cpp and
// win32/desktop_win32.cpp. Each point runs the real call unless a test has installed
// its own; installing an empty function restores the real one, and every setter
// gives back what was installed before.

enum class MessageBoxIcon { None, Information, Warning, Critical, Question };

/// The folder a file dialog starts in on this system, from the one the program asks
/// for (null: none): on Linux a drive-letter path names nothing and becomes home; on
/// Windows the folder stays as it is.
CString SystemInitialFolder(const char16_t* folder);

/// A message box as it is about to be shown.
struct MessageBoxRequest {
  CString text;
  CString caption;
  MessageBoxIcon icon = MessageBoxIcon::None;
  bool applicationModal = false;  // blocks every window, not only the owner
  CWnd* owner = nullptr;          // null: the box has no owner
  UINT type = 0;                  // the type the caller asked for
};
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

/// A file dialog as it is about to be shown.
struct FileDialogRequest {
  bool save = true;
  CString initialFolder;  // already mapped to this system's folders
  CString fileName;
  CString defaultExtension;
  std::vector<FileFilter> filters;
  int selectedFilter = 0;  // index into filters
  DWORD filterIndex = 0;   // as the caller set it: from 1, 0 for the first pair
  bool confirmOverwrite = false;
  DWORD flags = 0;          // the OFN_* option bits the dialog runs with
  DWORD maxFile = MAX_PATH;  // room for the chosen path, its terminator included
  CWnd* owner = nullptr;
};
struct FileDialogAnswer {
  bool accepted = false;
  CString path;  // the full path the user confirmed
};
using FileDialogPresenter = std::function<FileDialogAnswer(const FileDialogRequest&)>;
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);

/// Shows a folder or file in the desktop's file manager; gives whether the desktop took it.
using FolderOpener = std::function<bool(const CString& path)>;
FolderOpener SetFolderOpener(FolderOpener opener);

/// Starts the sockets layer; gives whether it is usable.
using SocketStartup = std::function<bool()>;
SocketStartup SetSocketStartup(SocketStartup startup);

// The functions in force, for the layer itself.
int PresentMessageBox(const MessageBoxRequest& request);
FileDialogAnswer PresentFileDialog(const FileDialogRequest& request);
bool OpenInFileManager(const CString& path);
bool StartSockets();

/// The message box the application's AfxMessageBox shows: the icon the type asks for
/// (an OK box that names none shows the exclamation icon), the application title as
/// caption (fallbackCaption while there is no application title), owned by the main
/// window once it exists.
int PresentApplicationMessageBox(const CString& text, UINT type, const CString& fallbackCaption);
/// The handler the window layer gives AfxMessageBox: PresentApplicationMessageBox
/// with the side's caption for a box before there is an application title.
int ApplicationMessageBox(const CString& text, UINT type, UINT helpId);

// The system calls that the application code makes directly.

/// Starts the sockets layer through the contact point; TRUE when it is usable.
BOOL AfxSocketInit(void* data = nullptr);
/// Registers common control classes: the real call on Windows; the Qt widgets need no
/// registration.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
/// The system's metric on Windows; on Linux SM_CXICON and SM_CYICON give the big icon
/// size, 32, and anything else 0.
int GetSystemMetrics(int index);
/// Verb "open" shows file (a folder or a file) through the folder opener; no command
/// line is ever built. Gives a value above 32 when the desktop took it, 0 otherwise.
int ShellExecute(HWND window, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                 const char16_t* directory, int showCommand);

// Each side's real calls (qt/desktop_qt.cpp, win32/desktop_win32.cpp), used when no
// test has installed its own: Qt's boxes and dialogs, or MessageBoxW,
// GetSaveFileNameW, ShellExecuteW and WSAStartup.

int SystemMessageBox(const MessageBoxRequest& request);
FileDialogAnswer SystemFileDialog(const FileDialogRequest& request);
bool SystemOpenInFileManager(const CString& path);
bool SystemStartSockets();
/// The caption of a message box shown before there is an application title.
CString MessageBoxFallbackCaption();
