#pragma once

#include <memory>

#include "ui/cdc.h"

class CWnd;

/// The drawing surface of a window while it paints; null outside painting.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

 private:
  std::unique_ptr<PaintDCState> m_painter;
};
