#pragma once

// Each platform's own desktop calls behind the contact points of ui_hooks.h, used
// when no test has installed its own (ui_hooks.cpp over Qt, win32/ui_hooks_win32.cpp
// over MessageBoxW, GetSaveFileNameW, ShellExecuteW and WSAStartup).

#include "ui/ui_hooks.h"

int SystemMessageBox(const MessageBoxRequest& request);
FileDialogAnswer SystemFileDialog(const FileDialogRequest& request);
bool SystemOpenInFileManager(const CString& path);
bool SystemStartSockets();

/// The message box the application's AfxMessageBox shows: the icon the type asks for
/// (an OK box that names none shows the exclamation icon), the application title as
/// caption (fallbackCaption while there is no application title), owned by the main
/// window once it exists.
int PresentApplicationMessageBox(const CString& text, UINT type, const CString& fallbackCaption);
