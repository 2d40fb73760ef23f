// Windows: the system calls the application code makes directly.
#include "ui/system_calls.h"

#include "classlib/cstring.h"
#include "ui/ui_hooks.h"
#include "ui/win32/win32_calls.h"

BOOL AfxSocketInit(void*) { return StartSockets() ? TRUE : FALSE; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init && win32::InitCommonControls(init->dwSize, init->dwICC) ? TRUE : FALSE;
}

int GetSystemMetrics(int index) { return win32::SystemMetric(index); }

// Through the folder opener, so that tests can script it; the real one is
// ShellExecuteW. Only "open" is known to the layer.
int ShellExecute(HWND, const char16_t* verb, const char16_t* file, const char16_t*, const char16_t*, int) {
  if (!file || !*file || (verb && CString(verb) != u"open")) return 0;
  return OpenInFileManager(CString(file)) ? 33 : 0;
}
