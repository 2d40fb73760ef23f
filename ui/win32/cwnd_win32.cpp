// Windows: CWnd over a real window of the dialog manager.
#include "ui/cwnd.h"

#include "ui/cwinapp.h"
#include "ui/win32/calls_win32.h"
#include "ui/win32/default_handling_win32.h"

namespace {

CString ToCString(const std::u16string& text) { return CString(text.c_str(), static_cast<int>(text.size())); }

}  // namespace

thread_local bool t_leaveToSystem = false;

CWnd::CWnd() = default;

// The dialog manager owns the window and destroys it with EndDialog.
CWnd::~CWnd() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

void CWnd::ShowIcon(WPARAM size, HICON icon) {
  win32::SendToWindow(m_hWnd, WM_SETICON, size, reinterpret_cast<LPARAM>(icon));
}

LRESULT CWnd::SystemDefault(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ICONERASEBKGND) {
    // To the window itself, so that its own message path sees it.
    return m_hWnd ? win32::SendToWindow(m_hWnd, message, wParam, lParam) : 0;
  }
  t_leaveToSystem = true;
  return 0;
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
