#include "ui/dialog_builder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <vector>

#include "ui/control_tags.h"
#include "ui/cwnd.h"
#include "ui/dialog_units.h"
#include "ui/dialog_widget.h"
#include "ui/qt_text.h"

namespace {

QFont DialogFont(const DialogTemplate& tpl) {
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
