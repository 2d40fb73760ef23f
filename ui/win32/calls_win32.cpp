// Windows: the system calls of the window layer (see calls_win32.h).
#include "ui/win32/calls_win32.h"

// Windows Sockets 2 must come before <windows.h>, which would bring the old one.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

namespace win32 {

namespace {

static_assert(sizeof(PAINTSTRUCT) <= kPaintRecordSize, "the paint record must hold PAINTSTRUCT");

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
HWND H(void* window) { return static_cast<HWND>(window); }

std::u16string FromWide(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The messages the window layer's classes handle; the rest stay with the dialog
// manager, so that its own sending of messages cannot loop back through the layer.
bool ForSink(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_CLOSE:
    case WM_PAINT:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

/// Moves window so that its middle is the middle of over (a visible, not minimised
/// window), or else of the work area of its monitor, and keeps it inside that work area.
void CentreWindow(HWND window, HWND over) {
  if (over && (!::IsWindowVisible(over) || ::IsIconic(over))) over = nullptr;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!::GetMonitorInfoW(::MonitorFromWindow(over ? over : window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT area = monitor.rcWork;
  RECT middle = area;
  if (over) ::GetWindowRect(over, &middle);
  RECT rect;
  if (!::GetWindowRect(window, &rect)) return;
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const LONG x = std::max(area.left, std::min((middle.left + middle.right) / 2 - width / 2, area.right - width));
  const LONG y = std::max(area.top, std::min((middle.top + middle.bottom) / 2 - height / 2, area.bottom - height));
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) ::SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
  auto* sink = reinterpret_cast<DialogSink*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!sink || !ForSink(message)) return FALSE;
  RECT before{};
  if (message == WM_INITDIALOG) ::GetWindowRect(window, &before);
  bool handled = true;
  const std::intptr_t result = sink->OnMessage(window, message, wParam, message == WM_INITDIALOG ? 0 : lParam, handled);
  if (message == WM_INITDIALOG) {
    // A dialog that names no place of its own and was not moved while it started opens
    // in the middle of its owner, or of the work area when it has none, before it shows.
    RECT after{};
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    if (::IsWindow(window) && !(style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) && ::GetWindowRect(window, &after) &&
        SameRect(before, after)) {
      CentreWindow(window, ::GetWindow(window, GW_OWNER));
    }
  }
  if (!handled) return FALSE;
  // These give their result straight from the dialog procedure.
  if (message == WM_INITDIALOG || message == WM_QUERYDRAGICON) return result;
  return TRUE;
}

// The hook's window is a child of the file dialog: once the dialog is complete, it
// moves to the middle of its owner.
UINT_PTR CALLBACK FileDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
    const HWND dialog = ::GetParent(hook);
    if (dialog) CentreWindow(dialog, ::GetWindow(dialog, GW_OWNER));
  }
  return 0;
}

int SystemFileDialogCall(bool save, void* record) {
  auto* ofn = static_cast<OPENFILENAMEW*>(record);
  return save ? ::GetSaveFileNameW(ofn) : ::GetOpenFileNameW(ofn);
}

FileDialogCall g_fileDialogCall = nullptr;

}  // namespace

std::intptr_t ShowDialog(unsigned templateId, void* owner, DialogSink* sink) {
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), H(owner), DialogProc,
                           reinterpret_cast<LPARAM>(sink));
}

void EndDialog(void* window, std::intptr_t result) { ::EndDialog(H(window), result); }

std::intptr_t SendToWindow(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return ::SendMessageW(H(window), message, wParam, lParam);
}

void* DialogItem(void* dialog, int id) { return ::GetDlgItem(H(dialog), id); }

std::u16string WindowText(void* window) {
  const int length = ::GetWindowTextLengthW(H(window));
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int got = ::GetWindowTextW(H(window), reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void SetText(void* window, const std::u16string& text) { ::SetWindowTextW(H(window), W(text)); }

bool IsIconic(void* window) { return ::IsIconic(H(window)) != FALSE; }

void ClientSize(void* window, long& width, long& height) {
  RECT rect{0, 0, 0, 0};
  ::GetClientRect(H(window), &rect);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
}

void* BeginPaint(void* window, PaintRecord& record) {
  record.window = window;
  return ::BeginPaint(H(window), reinterpret_cast<PAINTSTRUCT*>(record.bytes));
}

void EndPaint(PaintRecord& record) {
  if (record.window) ::EndPaint(H(record.window), reinterpret_cast<PAINTSTRUCT*>(record.bytes));
  record.window = nullptr;
}

bool DrawIcon(void* dc, int x, int y, void* icon) {
  return ::DrawIcon(static_cast<HDC>(dc), x, y, static_cast<HICON>(icon)) != FALSE;
}

void* LoadProgramIcon(unsigned id) { return ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }

int SystemMetric(int index) { return ::GetSystemMetrics(index); }

int RunMessageLoop() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int ShowMessageBox(void* owner, const std::u16string& text, const std::u16string& caption, unsigned type) {
  return ::MessageBoxW(H(owner), W(text), W(caption), type);
}

bool FileDialog(const SaveFileRequest& request, std::u16string& path) {
  std::wstring buffer(request.maxFile > 0 ? request.maxFile : 1, L'\0');
  const std::wstring proposed(request.fileName.begin(), request.fileName.end());
  if (proposed.size() < buffer.size()) proposed.copy(buffer.data(), proposed.size());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = H(request.owner);
  ofn.lpstrFilter = request.filter.empty() ? nullptr : W(request.filter);
  ofn.nFilterIndex = request.filterIndex;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = request.initialFolder.empty() ? nullptr : W(request.initialFolder);
  ofn.lpstrDefExt = request.defaultExtension.empty() ? nullptr : W(request.defaultExtension);
  ofn.Flags = request.flags;
  if (ofn.Flags & OFN_ENABLEHOOK) ofn.lpfnHook = FileDialogHook;
  const int ok = (g_fileDialogCall ? g_fileDialogCall : SystemFileDialogCall)(request.save, &ofn);
  if (!ok) return false;
  path = FromWide(buffer.c_str());
  return true;
}

FileDialogCall SetFileDialogCall(FileDialogCall call) {
  const FileDialogCall previous = g_fileDialogCall;
  g_fileDialogCall = call;
  return previous;
}

int CallSystemFileDialog(bool save, void* record) { return SystemFileDialogCall(save, record); }

std::intptr_t OpenWithShell(const std::u16string& verb, const std::u16string& file, int showCommand) {
  return reinterpret_cast<std::intptr_t>(::ShellExecuteW(nullptr, W(verb), W(file), nullptr, nullptr, showCommand));
}

namespace {
void CleanupSockets() { ::WSACleanup(); }
}  // namespace

bool StartSockets11() {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  if (data.wVersion != MAKEWORD(1, 1)) {
    ::WSACleanup();
    ::WSASetLastError(WSAVERNOTSUPPORTED);
    return false;
  }
  static const bool registered = std::atexit(CleanupSockets) == 0;
  static_cast<void>(registered);
  return true;
}

bool InitCommonControls(unsigned size, unsigned classes) {
  INITCOMMONCONTROLSEX init;
  init.dwSize = size;
  init.dwICC = classes;
  return ::InitCommonControlsEx(&init) != FALSE;
}

}  // namespace win32
