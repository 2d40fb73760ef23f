#pragma once

#include "classlib/cstring.h"
#include "ui/cdataexchange.h"
#include "ui/cmdtarget.h"
#include "ui/wintypes.h"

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

  /// Each side's: shows the icon just set for that size (ICON_BIG or ICON_SMALL).
  void ShowIcon(WPARAM size, HICON icon);
  /// Each side's handling of a message neither the map nor the portable default
  /// handling takes (WM_ICONERASEBKGND among them).
  LRESULT SystemDefault(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  HICON m_hIconBig = nullptr;
  HICON m_hIconSmall = nullptr;
};
