#include "ui/system_calls.h"

#include "classlib/cstring.h"
#include "ui/ui_hooks.h"

BOOL AfxSocketInit(void*) { return StartSockets() ? TRUE : FALSE; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

int GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? 32 : 0; }

int ShellExecute(HWND, const char16_t* verb, const char16_t* file, const char16_t*, const char16_t*, int) {
  if (!file || !*file || (verb && CString(verb) != u"open")) return 0;
  return OpenInFileManager(CString(file)) ? 33 : 0;
}
