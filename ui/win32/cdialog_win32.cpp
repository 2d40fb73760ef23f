// Windows: CDialog over the dialog manager, on the template resource.
#include "ui/cdialog.h"

#include "ui/cwinapp.h"
#include "ui/win32/calls_win32.h"
#include "ui/win32/default_handling_win32.h"

CDialog::~CDialog() = default;

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bEnded = true;
  if (m_hWnd) win32::EndDialog(m_hWnd, result);
}

INT_PTR CDialog::DoModal() {
  // The dialog procedure's messages, each through SendMessage and so inside the
  // exception report.
  class Sink : public win32::DialogSink {
   public:
    explicit Sink(CDialog& dialog) : m_dialog(dialog) {}
    std::intptr_t OnMessage(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                            bool& handled) override {
      if (message == WM_INITDIALOG) m_dialog.m_hWnd = static_cast<HWND>(window);
      t_leaveToSystem = false;
      const LRESULT result = m_dialog.SendMessage(message, wParam, lParam);
      handled = !t_leaveToSystem;
      t_leaveToSystem = false;
      return result;
    }

   private:
    CDialog& m_dialog;
  };

  CWnd* owner = ModalOwner();

  m_nModalResult = -1;
  m_bEnded = false;
  Sink sink(*this);
  const std::intptr_t result = win32::ShowDialog(m_nIDTemplate, owner ? owner->GetSafeHwnd() : nullptr, &sink);
  m_hWnd = nullptr;
  return m_bEnded ? m_nModalResult : static_cast<INT_PTR>(result);
}
