// The least a Win32 program does to show one dialog: the floor for the request
// tool's start-up time under Wine. The template is built in memory, a caption and
// nothing else, and the dialog manager runs it modally until it is closed.
#include <windows.h>

#include <cstring>

namespace {

INT_PTR CALLBACK EmptyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // DLGTEMPLATE, then the menu, class and caption arrays (WORD-aligned, as the
  // header is 18 bytes and the buffer starts on a DWORD).
  alignas(DWORD) WORD buffer[64] = {};
  auto* tpl = reinterpret_cast<DLGTEMPLATE*>(buffer);
  tpl->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  tpl->cdit = 0;
  tpl->cx = 200;
  tpl->cy = 100;
  WORD* tail = reinterpret_cast<WORD*>(tpl + 1);
  *tail++ = 0;  // no menu
  *tail++ = 0;  // the predefined dialog class
  const wchar_t caption[] = L"Talvenor Empty Dialog";
  std::memcpy(tail, caption, sizeof caption);
  return static_cast<int>(DialogBoxIndirectParamW(instance, tpl, nullptr, EmptyDialogProc, 0));
}
