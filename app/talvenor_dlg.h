#pragma once

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "classlib/cstring.h"
#include "ui/afxwin.h"

/// The request dialog: the Name and Company fields, and the save command that turns
/// them into a request file.
class CTalvenorDlg : public CDialog {
 public:
  /// The save command enciphers with key, taken once here.
  explicit CTalvenorDlg(const RequestKey& key, CWnd* parent = nullptr);
  ~CTalvenorDlg() override;

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

  /// Sets both icons; TRUE so that the Name field takes the focus.
  BOOL OnInitDialog() override;

  CString m_strName;
  CString m_strCompany;
  HICON m_hIcon;

 private:
  /// Writes each request; made once with the key.
  ArchiveCryptic m_writer;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  /// Draws the icon centred while minimised; otherwise the dialog paints itself.
  void OnPaint();
  /// The cursor shown while the minimised dialog is dragged: the icon.
  HCURSOR OnQueryDragIcon();
  /// The save command: checks the fields, identifies the machine, asks for the target
  /// file, writes the enciphered request there, opens its folder and ends the dialog.
  /// A missing field, a cancelled save dialog or a file that cannot be opened leaves
  /// the dialog open; the writer's exceptions pass on to the window layer's report.
  void OnSaveRequestFile();
};
