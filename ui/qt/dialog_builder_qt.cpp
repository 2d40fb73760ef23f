#include "ui/qt/dialog_builder_qt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <vector>

#include "ui/qt/control_tags_qt.h"
#include "ui/cwnd.h"
#include "ui/dialog_units.h"
#include "ui/qt/dialog_widget_qt.h"
#include "ui/qt/font_warmup_qt.h"
#include "ui/qt/text_qt.h"

namespace {

QFont DialogFont(const DialogTemplate& tpl) {
  WaitForFontConfiguration();
  if (!(tpl.style & DS_SETFONT)) return QApplication::font();
  const QString face = ToQString(tpl.typeface);
  QFont font = QFontDatabase::hasFamily(face) ? QFont(face) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(tpl.pointSize);
  if (tpl.weight != 0) font.setWeight(static_cast<QFont::Weight>(tpl.weight));
  font.setItalic(tpl.italic != 0);
  return font;
}

Qt::WindowFlags DialogWindowFlags(const DialogTemplate& tpl, bool owned) {
  Qt::WindowFlags flags = (tpl.exStyle & WS_EX_APPWINDOW) || !owned ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if ((tpl.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (tpl.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (tpl.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (tpl.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  if (!(tpl.style & WS_THICKFRAME)) flags |= Qt::MSWindowsFixedSizeDialogHint;
  return flags;
}

Qt::Alignment StaticAlignment(DWORD style) {
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
  }
}

/// True for a control whose template text is not shown as its caption: an edit
/// field's text is its content, and a button without text shows none.
bool LacksOwnCaption(const DialogControlTemplate& c) {
  if (c.windowClass == kEditClass) return true;
  return c.windowClass == kButtonClass && (c.style & BS_TYPEMASK) != BS_GROUPBOX && c.text.IsEmpty();
}

bool IsTextLabel(const DialogControlTemplate& c) { return c.windowClass == kStaticClass && !c.text.IsEmpty(); }

/// For each control, the index of the static text that names it, or -1. A control
/// that can take the focus but shows no caption of its own is named, as the Windows
/// dialog manager names it, after the static text right before it in the template.
/// A template may also list its labels after the fields, to keep them out of the
/// way of the tab order (the request dialog does); a control that has no static
/// text right before it is then named after the nearest free static text on its
/// line to its left: one whose vertical extent overlaps the control's and that
/// ends at or before the control's left edge. Each static text names one control.
std::vector<int> LabelsOf(const std::vector<DialogControlTemplate>& controls) {
  const int count = static_cast<int>(controls.size());
  std::vector<int> label(controls.size(), -1);
  std::vector<bool> taken(controls.size(), false);
  for (int i = 1; i < count; ++i) {
    if (LacksOwnCaption(controls[i]) && IsTextLabel(controls[i - 1]) && !taken[i - 1]) {
      label[i] = i - 1;
      taken[i - 1] = true;
    }
  }
  for (int i = 0; i < count; ++i) {
    const DialogControlTemplate& c = controls[i];
    if (label[i] != -1 || !LacksOwnCaption(c)) continue;
    int best = -1;
    for (int j = 0; j < count; ++j) {
      const DialogControlTemplate& s = controls[j];
      if (taken[j] || !IsTextLabel(s)) continue;
      const bool sameLine = s.y < c.y + c.cy && c.y < s.y + s.cy;
      const bool toTheLeft = s.x + s.cx <= c.x;
      if (sameLine && toTheLeft && (best == -1 || s.x + s.cx > controls[best].x + controls[best].cx)) best = j;
    }
    if (best != -1) {
      label[i] = best;
      taken[best] = true;
    }
  }
  return label;
}

}  // namespace

DialogWidget* BuildDialogWidget(const DialogTemplate& tpl, CWnd* window, std::function<void(int)> end, QWidget* owner) {
  auto* widget = new DialogWidget(window, std::move(end), DialogWindowFlags(tpl, owner != nullptr));
  if (owner) widget->setParent(owner, widget->windowFlags());
  widget->setWindowTitle(ToQString(tpl.caption));

  const QFont font = DialogFont(tpl);
  widget->setFont(font);
  const QFontMetrics metrics(font);
  const DialogBaseUnits base =
      BaseUnitsFromFont(metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                        metrics.height());
  auto rect = [&](int x, int y, int cx, int cy) {
    return QRect(DialogXToPixels(x, base), DialogYToPixels(y, base), DialogXToPixels(cx, base),
                 DialogYToPixels(cy, base));
  };

  QWidget* previousTabStop = nullptr;
  QWidget* firstTabStop = nullptr;
  std::vector<QWidget*> created;
  for (size_t i = 0; i < tpl.controls.size(); ++i) {
    const DialogControlTemplate& c = tpl.controls[i];
    const QString text = ToQString(c.text);
    QWidget* control = nullptr;
    Qt::FocusPolicy untabbed = Qt::NoFocus;
    if (c.windowClass == kEditClass) {
      auto* edit = new QLineEdit(text, widget);
      edit->setFrame((c.style & WS_BORDER) != 0);
      edit->setReadOnly((c.style & ES_READONLY) != 0);
      control = edit;
      untabbed = Qt::ClickFocus;
    } else if (c.windowClass == kButtonClass && (c.style & BS_TYPEMASK) == BS_GROUPBOX) {
      control = new QGroupBox(text, widget);
    } else if (c.windowClass == kButtonClass) {
      auto* button = new QPushButton(text, widget);
      button->setAutoDefault(true);
      button->setDefault((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      const UINT id = static_cast<UINT>(c.id);
      QObject::connect(button, &QPushButton::clicked,
                       [window, id] { window->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
      control = button;
    } else {
      auto* label = new QLabel(text, widget);
      label->setAlignment(StaticAlignment(c.style));
      label->setTextFormat(Qt::PlainText);
      control = label;
    }
    control->setObjectName(ControlObjectName(c, static_cast<int>(i)));
    control->setProperty(kControlIdProperty, static_cast<int>(c.id));
    control->setGeometry(rect(c.x, c.y, c.cx, c.cy));
    control->setEnabled(!(c.style & WS_DISABLED));
    control->setVisible((c.style & WS_VISIBLE) != 0);
    if (c.style & WS_TABSTOP) {
      control->setFocusPolicy(Qt::StrongFocus);
      if (previousTabStop) QWidget::setTabOrder(previousTabStop, control);
      if (!firstTabStop) firstTabStop = control;
      previousTabStop = control;
    } else {
      control->setFocusPolicy(untabbed);
    }
    created.push_back(control);
  }
  // A label becomes the buddy of the control it names: Qt then gives the control the
  // label's text, without its mnemonic marks, as its accessible name, relates the two
  // for screen readers, and lets a mnemonic in the label move the focus to it.
  const std::vector<int> labels = LabelsOf(tpl.controls);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] != -1) static_cast<QLabel*>(created[static_cast<size_t>(labels[i])])->setBuddy(created[i]);
  }
  // The first control of the template lies on top, as the later ones were placed beneath it.
  for (QWidget* control : created) control->lower();

  const QRect client = rect(tpl.x, tpl.y, tpl.cx, tpl.cy);
  widget->setFixedSize(client.size());
  const QRect area = owner ? owner->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
  if ((tpl.style & DS_CENTER) || (tpl.x == 0 && tpl.y == 0)) {
    widget->setGeometry(area.left() + (area.width() - client.width()) / 2,
                        area.top() + (area.height() - client.height()) / 2, client.width(), client.height());
  } else {
    widget->setGeometry(QRect(area.topLeft() + client.topLeft(), client.size()));
  }
  widget->firstTabStop = firstTabStop;
  return widget;
}
