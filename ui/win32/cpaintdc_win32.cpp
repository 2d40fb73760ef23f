// Windows: painting through BeginPaint and EndPaint.
#include "ui/cpaintdc.h"

#include "ui/cwnd.h"
#include "ui/win32/calls_win32.h"

struct PaintDCState {
  win32::PaintRecord record;
};

CPaintDC::CPaintDC(CWnd* window) {
  if (!window || !window->GetSafeHwnd()) return;
  m_painter = std::make_unique<PaintDCState>();
  m_hDC = static_cast<HDC>(win32::BeginPaint(window->GetSafeHwnd(), m_painter->record));
}

CPaintDC::~CPaintDC() {
  if (m_painter) win32::EndPaint(m_painter->record);
}
