#pragma once

#include <functional>
#include <vector>

#include "classlib/cstring.h"
#include "ui/file_filter.h"
#include "ui/wintypes.h"

class CWnd;

// The points where the window layer meets the desktop. Each runs the real Qt or
// desktop call unless a test has installed its own; installing an empty function
// restores the real one, and every setter gives back what was installed before.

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
