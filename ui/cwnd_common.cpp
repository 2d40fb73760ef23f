#include "ui/cwnd.h"

#include <exception>

#include "ui/exception_report.h"

// What CWnd does the same over either platform's windows: every message goes through
// the message map inside the exception report. The window itself, its default
// handling and its controls are the platform's (cwnd.cpp, win32/cwnd_win32.cpp).

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return WindowProc(message, wParam, lParam);
  } catch (...) {
    ReportException(std::current_exception());
    return 0;
  }
}

const MessageMap* CWnd::ThisMessageMap() {
  static const MessageMap map{CCmdTarget::ThisMessageMap(), {}};
  return &map;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (Dispatch(message, wParam, lParam, result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}
