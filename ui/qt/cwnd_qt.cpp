// Qt: CWnd over a QWidget; the portable half is cwnd.cpp.
#include "ui/cwnd.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include "ui/qt/control_tags_qt.h"
#include "ui/cwinapp.h"
#include "ui/qt/icon_image_qt.h"
#include "ui/qt/paint_target_qt.h"
#include "ui/qt/text_qt.h"

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  delete m_hWnd;
}

void CWnd::ShowIcon(WPARAM, HICON) {
  // Qt keeps one icon per window and picks the image by size: give it both.
  QIcon shown = m_hIconBig ? m_hIconBig->ToIcon() : QIcon();
  if (m_hIconSmall && m_hIconSmall != m_hIconBig) {
    for (const QImage* image : {&m_hIconSmall->big, &m_hIconSmall->small}) {
      if (!image->isNull()) shown.addPixmap(QPixmap::fromImage(*image));
    }
  }
  m_hWnd->setWindowIcon(shown);
}

LRESULT CWnd::SystemDefault(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_ICONERASEBKGND) {
    auto* painter = reinterpret_cast<QPainter*>(wParam);
    if (painter && m_hWnd) painter->fillRect(m_hWnd->rect(), m_hWnd->palette().window());
    return 1;
  }
  return 0;
}

void CWnd::OnPaint() {
  if (auto* target = dynamic_cast<PaintTarget*>(m_hWnd)) target->DefaultPaint();
}

BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->isMinimized() ? TRUE : FALSE; }

void CWnd::GetClientRect(RECT* rect) const {
  *rect = RECT{0, 0, m_hWnd ? m_hWnd->width() : 0, m_hWnd ? m_hWnd->height() : 0};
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
