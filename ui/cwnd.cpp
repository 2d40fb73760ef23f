#include "ui/cwnd.h"

#include <exception>

#include "ui/cwinapp.h"
#include "ui/exception_report.h"

// What CWnd does the same over either side's windows: every message goes through the
// message map inside the exception report, the icons it keeps, commands on to the
// application object. The window itself, what the system does by default and the
// controls are each side's (qt/cwnd_qt.cpp, win32/cwnd_win32.cpp).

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

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETICON: {
      HICON icon = reinterpret_cast<HICON>(lParam);
      HICON& slot = wParam == ICON_BIG ? m_hIconBig : m_hIconSmall;
      HICON previous = slot;
      slot = icon;
      if (m_hWnd) ShowIcon(wParam, icon);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_COMMAND:
      if (CWinApp* app = AfxGetApp()) {
        LRESULT result = 0;
        if (app->Dispatch(message, wParam, lParam, result)) return result;
      }
      return 0;
    default:
      return SystemDefault(message, wParam, lParam);
  }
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
