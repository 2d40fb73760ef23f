// Windows: CWnd over a real window of the dialog manager.
#include "ui/cwnd.h"

#include "ui/cwinapp.h"
#include "ui/win32/default_handling.h"
#include "ui/win32/win32_calls.h"

namespace {

CString ToCString(const std::u16string& text) { return CString(text.c_str(), static_cast<int>(text.size())); }

}  // namespace

thread_local bool t_leaveToSystem = false;

CWnd::CWnd() = default;

// The dialog manager owns the window and destroys it with EndDialog.
CWnd::~CWnd() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETICON: {
      HICON icon = reinterpret_cast<HICON>(lParam);
      HICON& slot = wParam == ICON_BIG ? m_hIconBig : m_hIconSmall;
      HICON previous = slot;
      slot = icon;
      if (m_hWnd) win32::SendToWindow(m_hWnd, message, wParam, lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ICONERASEBKGND:
      // To the window itself, so that its own message path sees it.
      return m_hWnd ? win32::SendToWindow(m_hWnd, message, wParam, lParam) : 0;
    case WM_COMMAND:
      if (CWinApp* app = AfxGetApp()) {
        LRESULT result = 0;
        if (app->Dispatch(message, wParam, lParam, result)) return result;
      }
      return 0;
    default:
      t_leaveToSystem = true;
      return 0;
  }
}

// The dialog manager paints the window and its controls itself.
void CWnd::OnPaint() { t_leaveToSystem = true; }

BOOL CWnd::IsIconic() const { return m_hWnd && win32::IsIconic(m_hWnd) ? TRUE : FALSE; }

void CWnd::GetClientRect(RECT* rect) const {
  long width = 0;
  long height = 0;
  if (m_hWnd) win32::ClientSize(m_hWnd, width, height);
  *rect = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

HWND CWnd::GetDlgItem(int id) const {
  return m_hWnd ? static_cast<HWND>(win32::DialogItem(m_hWnd, id)) : nullptr;
}

CString CWnd::GetDlgItemText(int id) const {
  HWND item = GetDlgItem(id);
  return item ? ToCString(win32::WindowText(item)) : CString();
}

void CWnd::SetDlgItemText(int id, const CString& text) {
  if (HWND item = GetDlgItem(id)) win32::SetText(item, std::u16string(text.c_str(), text.GetLength()));
}
