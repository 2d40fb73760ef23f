#include "ui/cdialog.h"

#include "ui/cwinapp.h"
#include "ui/qt/dialog_builder_qt.h"
#include "ui/qt/dialog_widget_qt.h"
#include "ui/qt/resources_qt.h"

namespace {
// The dialog's widget, deleted with its children; the handle then names no window.
void DeleteDialogWidget(HWND& window) {
  delete window;
  window = nullptr;
}
}  // namespace

CDialog::~CDialog() { DeleteDialogWidget(m_hWnd); }

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bEnded = true;
  if (auto* widget = dynamic_cast<DialogWidget*>(m_hWnd)) widget->Finish(result);
}

INT_PTR CDialog::DoModal() {
  const std::optional<DialogTemplate> tpl = LoadDialogResource(m_nIDTemplate);
  if (!tpl) return -1;
  CWnd* owner = ModalOwner();

  m_nModalResult = -1;
  m_bEnded = false;
  m_hWnd = BuildDialogWidget(*tpl, this, [this](int result) { EndDialog(result); }, owner ? owner->GetSafeHwnd() : nullptr);
  auto* widget = static_cast<DialogWidget*>(m_hWnd);
  const LRESULT focusFirst = SendMessage(WM_INITDIALOG);
  if (!m_bEnded) {
    if (focusFirst) {
      if (widget->firstTabStop) widget->firstTabStop->setFocus(Qt::TabFocusReason);
    }
    widget->exec();
  }
  DeleteDialogWidget(m_hWnd);
  return m_nModalResult;
}
