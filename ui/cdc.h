#pragma once

#include "ui/wintypes.h"

/// A drawing surface.
class CDC {
 public:
  HDC GetSafeHdc() const { return m_hDC; }
  /// Draws the icon's big image with its top left corner at x, y.
  BOOL DrawIcon(int x, int y, HICON icon);

 protected:
  HDC m_hDC = nullptr;
};
