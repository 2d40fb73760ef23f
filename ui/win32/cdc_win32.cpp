// Windows: drawing through the system's drawing surface.
#include "ui/cdc.h"

#include "ui/win32/calls_win32.h"

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  return m_hDC && icon && win32::DrawIcon(m_hDC, x, y, icon) ? TRUE : FALSE;
}
