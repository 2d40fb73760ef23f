#include "ui/ui_hooks.h"

#include <utility>

#include "ui/cwinapp.h"
#include "ui/cwnd.h"
#include "ui/system_desktop.h"

// The contact points' replacement by tests, the same on every platform; the real
// calls are each platform's (system_desktop.h).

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

bool OpenInFileManager(const CString& path) { return g_folderOpener ? g_folderOpener(path) : SystemOpenInFileManager(path); }

bool StartSockets() { return g_socketStartup ? g_socketStartup() : SystemStartSockets(); }

int PresentApplicationMessageBox(const CString& text, UINT type, const CString& fallbackCaption) {
  MessageBoxRequest request;
  request.text = text;
  request.type = type;
  CWinApp* app = AfxGetApp();
  request.caption = app && app->m_pszAppName ? CString(app->m_pszAppName) : fallbackCaption;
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
