#include "ui/cpaintdc.h"

#include <QPainter>
#include <QWidget>

#include "ui/cwnd.h"
#include "ui/qt/paint_target_qt.h"

CPaintDC::CPaintDC(CWnd* window) {
  QWidget* widget = window ? window->GetSafeHwnd() : nullptr;
  auto* target = dynamic_cast<PaintTarget*>(widget);
  // Qt lets a widget be painted only while it handles its paint event.
  if (target && target->CurrentPaint()) {
    m_painter = std::make_unique<QPainter>(widget);
    m_hDC = m_painter.get();
  }
}

CPaintDC::~CPaintDC() = default;
