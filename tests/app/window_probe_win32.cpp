#include "tests/app/window_probe_win32.h"

#include <windows.h>
#include <commdlg.h>

#include <map>
#include <utility>

#include "ui/win32/calls_win32.h"

namespace win32probe {

namespace {

HWND H(void* window) { return static_cast<HWND>(window); }

Place FromRect(const RECT& r) { return Place{r.left, r.top, r.right, r.bottom}; }

std::map<UINT_PTR, std::function<bool()>>& Checks() {
  static std::map<UINT_PTR, std::function<bool()>> checks;
  return checks;
}

// Each check runs with its timer stopped, so that a check that runs a nested message
// loop (a dialog of its own) is not entered again from there.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  auto found = Checks().find(id);
  if (found == Checks().end()) return;
  std::function<bool()> check = std::move(found->second);
  Checks().erase(found);
  if (!check()) WhenReady(std::move(check));
}

MessageSpy* g_spy = nullptr;

LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(g_spy ? g_spy->Previous() : 0);
  if (g_spy) g_spy->seen.push_back(message);
  return ::CallWindowProcW(previous, window, message, wParam, lParam);
}

win32::FileDialogCall g_beforeRecorder = nullptr;

int RecordingCall(bool save, void* record) {
  const auto* ofn = static_cast<const OPENFILENAMEW*>(record);
  FileDialogRecorder::last = FileDialogCallSeen{true, ofn->hwndOwner, static_cast<unsigned>(ofn->nFilterIndex),
                                                static_cast<unsigned>(ofn->Flags), ofn->lpfnHook != nullptr};
  return win32::CallSystemFileDialog(save, record);
}

}  // namespace

Place WindowPlace(void* window) {
  RECT r{};
  ::GetWindowRect(H(window), &r);
  return FromRect(r);
}

Place WorkArea(void* window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(H(window), MONITOR_DEFAULTTONEAREST), &monitor);
  return FromRect(monitor.rcWork);
}

void WhenReady(std::function<bool()> check) {
  const UINT_PTR id = ::SetTimer(nullptr, 0, 50, OnTimer);
  Checks()[id] = std::move(check);
}

namespace {

struct OwnedWindowSearch {
  HWND owner;
  HWND found;
};

// A window callback in the system's calling convention (stdcall on 32-bit Windows),
// which a lambda cannot be given.
BOOL CALLBACK FindShownOwnedWindow(HWND window, LPARAM data) {
  auto* s = reinterpret_cast<OwnedWindowSearch*>(data);
  if (::GetWindow(window, GW_OWNER) == s->owner && ::IsWindowVisible(window)) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void* ShownWindowOwnedBy(void* owner) {
  OwnedWindowSearch search{H(owner), nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), FindShownOwnedWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Cancel(void* dialog) { ::PostMessageW(H(dialog), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void Minimise(void* window) { ::ShowWindow(H(window), SW_MINIMIZE); }

MessageSpy::MessageSpy(void* window) : m_window(window) {
  g_spy = this;
  m_previous = static_cast<long long>(::SetWindowLongPtrW(H(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
}

MessageSpy::~MessageSpy() {
  if (::IsWindow(H(m_window))) ::SetWindowLongPtrW(H(m_window), GWLP_WNDPROC, static_cast<LONG_PTR>(m_previous));
  g_spy = nullptr;
}

FileDialogCallSeen FileDialogRecorder::last;

FileDialogRecorder::FileDialogRecorder() {
  last = FileDialogCallSeen{};
  g_beforeRecorder = win32::SetFileDialogCall(RecordingCall);
}

FileDialogRecorder::~FileDialogRecorder() { win32::SetFileDialogCall(g_beforeRecorder); }

}  // namespace win32probe
