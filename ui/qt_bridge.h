#pragma once

// The Qt side of the window layer: what its sources and its widget tests share.

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

#include "classlib/cstring.h"
#include "ui/cwnd.h"
#include "ui/dialog_template.h"

inline QString ToQString(const CString& text) { return QString::fromUtf16(text.c_str(), text.GetLength()); }
inline CString FromQString(const QString& text) {
  return CString(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

/// An icon resource: the big image and, when there is one, the small image.
class IconImage {
 public:
  QImage big;
  QImage small;
  QIcon ToIcon() const;
};

/// Resource names: the dialog template id n is ":/resources/dialog/n", the images of
/// icon id n are ":/resources/icon/n/32" and ":/resources/icon/n/16".
std::optional<DialogTemplate> LoadDialogResource(UINT id);
std::unique_ptr<IconImage> LoadIconResource(UINT id);

/// The property that carries a control's id on its widget.
inline constexpr const char* kControlIdProperty = "controlId";
/// A control's object name: "control_" and its id, or "static_" and its position in
/// the template for the controls with id -1.
QString ControlObjectName(const DialogControlTemplate& control, int index);

/// The widget of a dialog: passes Qt's events on as the window's messages.
class DialogWidget : public QDialog {
 public:
  DialogWidget(CDialog* dialog, Qt::WindowFlags flags);
  CDialog* Dialog() const { return m_dialog; }
  /// Ends the modal loop; only EndDialog calls it.
  void Finish(int result) { QDialog::done(result); }
  /// The event of the paint in progress, or null.
  QPaintEvent* CurrentPaint() const { return m_paint; }
  void DefaultPaint();

  /// The control that takes the focus when the dialog opens.
  QWidget* firstTabStop = nullptr;

  void reject() override;
  void accept() override;
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CDialog* m_dialog;
  QPaintEvent* m_paint = nullptr;
};
