#pragma once

#include <memory>

#include "classlib/cstring.h"
#include "ui/cmdtarget.h"
#include "ui/dialog_template.h"
#include "ui/wintypes.h"

class CWnd;

/// The direction and the window of one data exchange.
class CDataExchange {
 public:
  CDataExchange(CWnd* window, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(window) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  CWnd* m_pDlgWnd;
};

/// Moves the text of control id into value (save direction) or value into the control.
void DDX_Text(CDataExchange* pDX, int id, CString& value);

/// A window: a Qt widget reached through messages. Every message sent to it runs
/// inside the exception report: an exception that leaves a handler is shown in a
/// message box, and the message counts as handled. Exhausted memory shows the
/// library's out-of-memory text with the exclamation icon, modal to the whole
/// application; any other library exception its own description with the stop icon;
/// one without a description, or not of the library, "Internal application error.".
class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;

  HWND GetSafeHwnd() const { return m_hWnd; }

  /// Runs the window's handler for the message (its message map, else the default
  /// handling) and gives the result; 0 after a reported exception.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  /// TRUE while the window is minimised.
  virtual BOOL IsIconic() const;
  /// The client area, from 0,0 to its width and height.
  virtual void GetClientRect(RECT* rect) const;

  /// Sets the big or the small icon through WM_SETICON and gives the previous one.
  HICON SetIcon(HICON icon, BOOL bigIcon);
  HICON GetIcon(BOOL bigIcon) const { return bigIcon ? m_hIconBig : m_hIconSmall; }

  /// The text of control id; empty when there is no such control.
  CString GetDlgItemText(int id) const;
  /// Sets the text of control id; nothing when there is no such control.
  void SetDlgItemText(int id, const CString& text);
  /// The control with that id, or null.
  HWND GetDlgItem(int id) const;

  /// Runs DoDataExchange in the given direction; gives TRUE when it completed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  /// Message map first, then DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /// The handling of messages that no map binds: icons, painting, and commands, which
  /// go on to the application object.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  /// The window's own painting.
  void OnPaint();

  HWND m_hWnd = nullptr;
  HICON m_hIconBig = nullptr;
  HICON m_hIconSmall = nullptr;
};

/// A drawing surface.
class CDC {
 public:
  HDC GetSafeHdc() const { return m_hDC; }
  /// Draws the icon's big image with its top left corner at x, y.
  BOOL DrawIcon(int x, int y, HICON icon);

 protected:
  HDC m_hDC = nullptr;
};

/// The drawing surface of a window while it paints; null outside painting.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

 private:
  std::unique_ptr<QPainter> m_painter;
};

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
  void Build(const DialogTemplate& tpl, CWnd* owner);
  void Destroy();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  int m_nModalResult = -1;
  bool m_bEnded = false;
};
