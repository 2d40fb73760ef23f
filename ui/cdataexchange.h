#pragma once

#include "ui/wintypes.h"

class CWnd;

/// The direction and the window of one data exchange.
class CDataExchange {
 public:
  CDataExchange(CWnd* window, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(window) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  CWnd* m_pDlgWnd;
};
