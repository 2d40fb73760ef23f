// Windows: the desktop contact points over MessageBoxW, GetSaveFileNameW,
// ShellExecuteW and WSAStartup, each replaceable by a test (desktop.cpp).
#include "ui/desktop.h"

#include "ui/cwnd.h"
#include "ui/win32/calls_win32.h"
#include "ui/winmain.h"

namespace {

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

}  // namespace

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
  ofn.filterIndex = request.filterIndex;
  ofn.fileName = request.fileName.str();
  ofn.initialFolder = request.initialFolder.str();
  ofn.defaultExtension = request.defaultExtension.str();
  ofn.flags = request.flags;
  ofn.maxFile = request.maxFile;
  std::u16string path;
  if (!win32::FileDialog(ofn, path)) return {};
  return {true, CString(path)};
}

bool SystemOpenInFileManager(const CString& path) { return win32::OpenWithShell(u"open", path.str(), SW_SHOW) > 32; }

bool SystemStartSockets() { return win32::StartSockets11(); }

// Drive letters mean something here: the folder goes to the system as it is.
CString SystemInitialFolder(const char16_t* folder) { return folder ? CString(folder) : CString(); }

// Before there is an application title, the program's name.
CString MessageBoxFallbackCaption() { return ProgramTitle(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init && win32::InitCommonControls(init->dwSize, init->dwICC) ? TRUE : FALSE;
}

int GetSystemMetrics(int index) { return win32::SystemMetric(index); }
