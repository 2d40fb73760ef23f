// The least a Win32 program does to show one dialog: the floor for the request
// tool's start-up time under Wine. The template is built in memory, a caption and
// nothing else, and the dialog manager runs it modally until it is closed.
//
// Built a second time with TALVENOR_STARTUP_CALLS, the same empty dialog makes the
// start-up calls the request tool makes before its dialog shows (the common
// controls 6 manifest, InitCommonControlsEx, WSAStartup) and uses its dialog font:
// what those alone cost, measured beside the floor by bench/startup-wine.sh.
#include <windows.h>

#ifdef TALVENOR_STARTUP_CALLS
#include <commctrl.h>
#include <winsock.h>
#endif

#include <cstring>
#include <cwchar>

namespace {

INT_PTR CALLBACK EmptyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Appends a UTF-16 text with its terminator; gives the WORD after it.
WORD* Append(WORD* at, const wchar_t* text) {
  const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  std::memcpy(at, text, bytes);
  return at + bytes / sizeof(WORD);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef TALVENOR_STARTUP_CALLS
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  WSADATA sockets;
  if (WSAStartup(MAKEWORD(1, 1), &sockets) != 0) return 1;
  const wchar_t* const title = L"Talvenor Empty Dialog With Start-up Calls";
#else
  const wchar_t* const title = L"Talvenor Empty Dialog";
#endif
  // DLGTEMPLATE, then the menu, class and caption arrays (WORD-aligned, as the
  // header is 18 bytes and the buffer starts on a DWORD), then the font.
  alignas(DWORD) WORD buffer[128] = {};
  auto* tpl = reinterpret_cast<DLGTEMPLATE*>(buffer);
  tpl->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  tpl->cdit = 0;
  tpl->cx = 200;
  tpl->cy = 100;
  WORD* tail = reinterpret_cast<WORD*>(tpl + 1);
  *tail++ = 0;  // no menu
  *tail++ = 0;  // the predefined dialog class
  tail = Append(tail, title);
#ifdef TALVENOR_STARTUP_CALLS
  tpl->style |= DS_SETFONT;
  *tail++ = 8;
  Append(tail, L"MS Sans Serif");
#endif
  return static_cast<int>(DialogBoxIndirectParamW(instance, tpl, nullptr, EmptyDialogProc, 0));
}
