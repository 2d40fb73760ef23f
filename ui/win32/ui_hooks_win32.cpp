// Windows: the desktop contact points over MessageBoxW, GetSaveFileNameW,
// ShellExecuteW and WSAStartup, each replaceable by a test.
#include "ui/ui_hooks.h"

#include "ui/cwnd.h"
#include "ui/win32/win32_calls.h"

namespace {

MessageBoxPresenter g_messageBox;
FileDialogPresenter g_fileDialog;
FolderOpener g_folderOpener;
SocketStartup g_socketStartup;

template <typename F>
F Replace(F& slot, F value) {
  F previous = std::move(slot);
  slot = std::move(value);
  return previous;
}

UINT IconBits(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Information: return MB_ICONASTERISK;
    case MessageBoxIcon::Warning: return MB_ICONEXCLAMATION;
    case MessageBoxIcon::Critical: return MB_ICONSTOP;
    case MessageBoxIcon::Question: return MB_ICONQUESTION;
    case MessageBoxIcon::None: break;
  }
  return 0;
}

int SystemMessageBox(const MessageBoxRequest& request) {
  UINT type = (request.type & ~(MB_ICONMASK | MB_SYSTEMMODAL)) | IconBits(request.icon);
  if (request.applicationModal) type |= MB_SYSTEMMODAL;
  return win32::ShowMessageBox(request.owner ? request.owner->GetSafeHwnd() : nullptr, request.text.str(),
                           request.caption.str(), type);
}

FileDialogAnswer SystemFileDialog(const FileDialogRequest& request) {
  win32::SaveFileRequest ofn;
  ofn.save = request.save;
  ofn.owner = request.owner ? request.owner->GetSafeHwnd() : nullptr;
  for (const FileFilter& filter : request.filters) {
    ofn.filter += filter.description.str() + u'\0' + filter.patterns.str() + u'\0';
  }
  if (!ofn.filter.empty()) ofn.filter += u'\0';
  ofn.filterIndex = static_cast<unsigned>(request.selectedFilter + 1);
  ofn.fileName = request.fileName.str();
  ofn.initialFolder = request.initialFolder.str();
  ofn.defaultExtension = request.defaultExtension.str();
  ofn.flags = request.flags;
  ofn.maxFile = request.maxFile;
  std::u16string path;
  if (!win32::FileDialog(ofn, path)) return {};
  return {true, CString(path)};
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) { return Replace(g_messageBox, std::move(presenter)); }
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter) { return Replace(g_fileDialog, std::move(presenter)); }
FolderOpener SetFolderOpener(FolderOpener opener) { return Replace(g_folderOpener, std::move(opener)); }
SocketStartup SetSocketStartup(SocketStartup startup) { return Replace(g_socketStartup, std::move(startup)); }

int PresentMessageBox(const MessageBoxRequest& request) {
  return g_messageBox ? g_messageBox(request) : SystemMessageBox(request);
}

FileDialogAnswer PresentFileDialog(const FileDialogRequest& request) {
  return g_fileDialog ? g_fileDialog(request) : SystemFileDialog(request);
}

bool OpenInFileManager(const CString& path) {
  if (g_folderOpener) return g_folderOpener(path);
  return win32::OpenWithShell(u"open", path.str(), SW_SHOW) > 32;
}

bool StartSockets() { return g_socketStartup ? g_socketStartup() : win32::StartSockets11(); }

// Drive letters mean something here: the folder goes to the system as it is.
CString SystemInitialFolder(const char16_t* folder) { return folder ? CString(folder) : CString(); }
