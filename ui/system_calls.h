#pragma once

// The system calls that the application code makes directly, over Qt and the
// desktop.

#include "ui/wintypes.h"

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
