#include "ui/cdialog.h"

#include "ui/cwinapp.h"

// What CDialog does the same over either side's dialogs; creating, ending and
// running the window are each side's (qt/cdialog_qt.cpp, win32/cdialog_win32.cpp).

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CWnd* CDialog::ModalOwner() const {
  CWnd* owner = m_pParentWnd;
  if (!owner && AfxGetMainWnd() != this) owner = AfxGetMainWnd();
  if (owner && !owner->GetSafeHwnd()) owner = nullptr;
  return owner;
}

const MessageMap* CDialog::ThisMessageMap() {
  static const MessageMap map{CWnd::ThisMessageMap(),
                              {
                                  MessageEntry(WM_INITDIALOG, &CDialog::OnInitDialog),
                                  CommandEntry(IDOK, BN_CLICKED, &CDialog::OnOK),
                                  CommandEntry(IDCANCEL, BN_CLICKED, &CDialog::OnCancel),
                              }};
  return &map;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (message == WM_INITDIALOG) return TRUE;
  return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
