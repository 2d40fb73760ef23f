#pragma once

#include <QDialog>

#include <functional>

#include "ui/qt/paint_target_qt.h"

class CWnd;

/// The widget of a dialog: passes Qt's events on as the window's messages.
class DialogWidget : public QDialog, public PaintTarget {
 public:
  /// window receives the messages; end is the dialog's EndDialog, which Qt's own
  /// ways of finishing a dialog go through.
  DialogWidget(CWnd* window, std::function<void(int)> end, Qt::WindowFlags flags);
  /// Ends the modal loop; only EndDialog calls it.
  void Finish(int result) { QDialog::done(result); }
  QPaintEvent* CurrentPaint() const override { return m_paint; }
  void DefaultPaint() override;

  /// The control that takes the focus when the dialog opens.
  QWidget* firstTabStop = nullptr;

  void reject() override;
  void accept() override;
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CWnd* m_window;
  std::function<void(int)> m_end;
  QPaintEvent* m_paint = nullptr;
};
