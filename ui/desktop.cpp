#include "ui/desktop.h"

#include <utility>

#include "ui/cwinapp.h"
#include "ui/cwnd.h"

// The contact points' replacement by tests and the requests the layer makes, the same
// on every platform; the real calls are each side's.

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

int ApplicationMessageBox(const CString& text, UINT type, UINT /*helpId*/) {
  return PresentApplicationMessageBox(text, type, MessageBoxFallbackCaption());
}

BOOL AfxSocketInit(void*) { return StartSockets() ? TRUE : FALSE; }

// Only "open" is known to the layer.
int ShellExecute(HWND, const char16_t* verb, const char16_t* file, const char16_t*, const char16_t*, int) {
  if (!file || !*file || (verb && CString(verb) != u"open")) return 0;
  return OpenInFileManager(CString(file)) ? 33 : 0;
}
