#pragma once

#include "ui/cwnd.h"
#include "ui/wintypes.h"

/// A modal dialog built from a dialog template resource.
class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, CWnd* parent);
  ~CDialog() override;

  /// Builds the dialog from its template, shows it and runs its modal loop until
  /// EndDialog. Gives the EndDialog result, or -1 when the template cannot be loaded.
  virtual INT_PTR DoModal();
  /// Ends the modal loop with result.
  void EndDialog(int result);
  /// Loads the controls from the members; TRUE puts the focus on the first tab stop.
  virtual BOOL OnInitDialog();

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

 protected:
  /// Pulls the controls into the members and ends with IDOK when that succeeds.
  virtual void OnOK();
  /// Ends with IDCANCEL.
  virtual void OnCancel();
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  /// The parent, else the main window unless that is this dialog; null when the one
  /// chosen has no window.
  CWnd* ModalOwner() const;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  int m_nModalResult = -1;
  bool m_bEnded = false;
};
