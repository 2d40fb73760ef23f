#include "ui/qt/dialog_widget_qt.h"

#include <QCloseEvent>

#include "ui/cwnd.h"

DialogWidget::DialogWidget(CWnd* window, std::function<void(int)> end, Qt::WindowFlags flags)
    : QDialog(nullptr, flags), m_window(window), m_end(std::move(end)) {}

void DialogWidget::reject() { m_window->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void DialogWidget::accept() { m_window->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

void DialogWidget::done(int result) { m_end(result); }

void DialogWidget::closeEvent(QCloseEvent* event) {
  // The close box asks the dialog; it ends only through EndDialog.
  event->ignore();
  m_window->SendMessage(WM_CLOSE);
}

void DialogWidget::paintEvent(QPaintEvent* event) {
  m_paint = event;
  m_window->SendMessage(WM_PAINT);
  m_paint = nullptr;
}

void DialogWidget::DefaultPaint() {
  if (m_paint) QDialog::paintEvent(m_paint);
}
