#include "ui/cdc.h"

#include <QPainter>

#include "ui/qt/icon_image_qt.h"

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  if (!m_hDC || !icon || icon->big.isNull()) return FALSE;
  m_hDC->drawImage(QPoint(x, y), icon->big);
  return TRUE;
}
