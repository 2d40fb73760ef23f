#include "ui/cwnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <new>

#include "classlib/exceptions.h"
#include "classlib/messagebox.h"
#include "ui/cwinapp.h"
#include "ui/dialog_units.h"
#include "ui/qt_bridge.h"

// CWnd

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  delete m_hWnd;
}

namespace {

/// Shows an exception that left a message handler, as the handler's caller would
/// have seen it.
void ReportException(std::exception_ptr error) {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const CMemoryException& e) {
      CString text;
      e.GetErrorMessage(text);
      AfxMessageBox(text, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    } catch (const std::bad_alloc&) {
      CString text;
      CMemoryException().GetErrorMessage(text);
      AfxMessageBox(text, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    } catch (const CException& e) {
      CString text;
      if (!e.GetErrorMessage(text) || text.IsEmpty()) text = u"Internal application error.";
      AfxMessageBox(text, MB_ICONSTOP);
    } catch (...) {
      AfxMessageBox(u"Internal application error.", MB_ICONSTOP);
    }
  } catch (...) {
    // Nothing is left to report with once the report itself has failed.
  }
}

}  // namespace

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return WindowProc(message, wParam, lParam);
  } catch (...) {
    ReportException(std::current_exception());
    return 0;
  }
}

const MessageMap* CWnd::ThisMessageMap() {
  static const MessageMap map{CCmdTarget::ThisMessageMap(), {}};
  return &map;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (Dispatch(message, wParam, lParam, result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETICON: {
      HICON icon = reinterpret_cast<HICON>(lParam);
      HICON& slot = wParam == ICON_BIG ? m_hIconBig : m_hIconSmall;
      HICON previous = slot;
      slot = icon;
      if (m_hWnd) {
        // Qt keeps one icon per window and picks the image by size: give it both.
        QIcon shown = m_hIconBig ? m_hIconBig->ToIcon() : QIcon();
        if (m_hIconSmall && m_hIconSmall != m_hIconBig) {
          for (const QImage* image : {&m_hIconSmall->big, &m_hIconSmall->small}) {
            if (!image->isNull()) shown.addPixmap(QPixmap::fromImage(*image));
          }
        }
        m_hWnd->setWindowIcon(shown);
      }
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ICONERASEBKGND: {
      auto* painter = reinterpret_cast<QPainter*>(wParam);
      if (painter && m_hWnd) painter->fillRect(m_hWnd->rect(), m_hWnd->palette().window());
      return 1;
    }
    case WM_COMMAND:
      if (CWinApp* app = AfxGetApp()) {
        LRESULT result = 0;
        if (app->Dispatch(message, wParam, lParam, result)) return result;
      }
      return 0;
    default:
      return 0;
  }
}

void CWnd::OnPaint() {
  if (auto* widget = dynamic_cast<DialogWidget*>(m_hWnd)) widget->DefaultPaint();
}

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->isMinimized() ? TRUE : FALSE; }

void CWnd::GetClientRect(RECT* rect) const {
  *rect = RECT{0, 0, m_hWnd ? m_hWnd->width() : 0, m_hWnd ? m_hWnd->height() : 0};
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HWND CWnd::GetDlgItem(int id) const {
  if (!m_hWnd) return nullptr;
  for (QWidget* child : m_hWnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant value = child->property(kControlIdProperty);
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

CString CWnd::GetDlgItemText(int id) const {
  QWidget* item = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(item)) return FromQString(edit->text());
  if (auto* button = qobject_cast<QAbstractButton*>(item)) return FromQString(button->text());
  if (auto* label = qobject_cast<QLabel*>(item)) return FromQString(label->text());
  if (auto* group = qobject_cast<QGroupBox*>(item)) return FromQString(group->title());
  return {};
}

void CWnd::SetDlgItemText(int id, const CString& text) {
  QWidget* item = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(item)) edit->setText(ToQString(text));
  else if (auto* button = qobject_cast<QAbstractButton*>(item)) button->setText(ToQString(text));
  else if (auto* label = qobject_cast<QLabel*>(item)) label->setText(ToQString(text));
  else if (auto* group = qobject_cast<QGroupBox*>(item)) group->setTitle(ToQString(text));
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pDlgWnd->GetDlgItemText(id);
  } else {
    pDX->m_pDlgWnd->SetDlgItemText(id, value);
  }
}

// CDC

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  if (!m_hDC || !icon || icon->big.isNull()) return FALSE;
  m_hDC->drawImage(QPoint(x, y), icon->big);
  return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) {
  auto* widget = dynamic_cast<DialogWidget*>(window ? window->GetSafeHwnd() : nullptr);
  // Qt lets a widget be painted only while it handles its paint event.
  if (widget && widget->CurrentPaint()) {
    m_painter = std::make_unique<QPainter>(widget);
    m_hDC = m_painter.get();
  }
}

CPaintDC::~CPaintDC() = default;

// DialogWidget

DialogWidget::DialogWidget(CDialog* dialog, Qt::WindowFlags flags) : QDialog(nullptr, flags), m_dialog(dialog) {}

void DialogWidget::reject() { m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void DialogWidget::accept() { m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

void DialogWidget::done(int result) { m_dialog->EndDialog(result); }

void DialogWidget::closeEvent(QCloseEvent* event) {
  // The close box asks the dialog; it ends only through EndDialog.
  event->ignore();
  m_dialog->SendMessage(WM_CLOSE);
}

void DialogWidget::paintEvent(QPaintEvent* event) {
  m_paint = event;
  m_dialog->SendMessage(WM_PAINT);
  m_paint = nullptr;
}

void DialogWidget::DefaultPaint() {
  if (m_paint) QDialog::paintEvent(m_paint);
}

QString ControlObjectName(const DialogControlTemplate& control, int index) {
  return control.id == -1 ? QStringLiteral("static_%1").arg(index) : QStringLiteral("control_%1").arg(control.id);
}

// CDialog

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() { Destroy(); }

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

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bEnded = true;
  if (auto* widget = dynamic_cast<DialogWidget*>(m_hWnd)) widget->Finish(result);
}

void CDialog::Destroy() {
  delete m_hWnd;
  m_hWnd = nullptr;
}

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

void CDialog::Build(const DialogTemplate& tpl, CWnd* owner) {
  QWidget* ownerWidget = owner ? owner->GetSafeHwnd() : nullptr;
  auto* widget = new DialogWidget(this, DialogWindowFlags(tpl, ownerWidget != nullptr));
  if (ownerWidget) widget->setParent(ownerWidget, widget->windowFlags());
  m_hWnd = widget;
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
                       [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); });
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
  const QRect area = ownerWidget ? ownerWidget->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
  if ((tpl.style & DS_CENTER) || (tpl.x == 0 && tpl.y == 0)) {
    widget->setGeometry(area.left() + (area.width() - client.width()) / 2,
                        area.top() + (area.height() - client.height()) / 2, client.width(), client.height());
  } else {
    widget->setGeometry(QRect(area.topLeft() + client.topLeft(), client.size()));
  }
  widget->firstTabStop = firstTabStop;
}

INT_PTR CDialog::DoModal() {
  const std::optional<DialogTemplate> tpl = LoadDialogResource(m_nIDTemplate);
  if (!tpl) return -1;
  CWnd* owner = m_pParentWnd;
  if (!owner && AfxGetMainWnd() != this) owner = AfxGetMainWnd();
  if (owner && !owner->GetSafeHwnd()) owner = nullptr;

  m_nModalResult = -1;
  m_bEnded = false;
  Build(*tpl, owner);
  auto* widget = static_cast<DialogWidget*>(m_hWnd);
  const LRESULT focusFirst = SendMessage(WM_INITDIALOG);
  if (!m_bEnded) {
    if (focusFirst) {
      if (widget->firstTabStop) widget->firstTabStop->setFocus(Qt::TabFocusReason);
    }
    widget->exec();
  }
  Destroy();
  return m_nModalResult;
}
