#include "app/talvenor_dlg.h"

#include "app/path_names.h"
#include "app/resource.h"
#include "machine/machine_tag.h"
#include "request/request_command.h"

CTalvenorDlg::CTalvenorDlg(const RequestKey& key, CWnd* parent)
    : CDialog(IDD_REQUEST_DIALOG, parent), m_writer(key) {
  m_strName = u"";
  m_strCompany = u"";
  CWinApp* app = AfxGetApp();
  m_hIcon = app ? app->LoadIcon(IDR_MAINFRAME) : nullptr;
}

CTalvenorDlg::~CTalvenorDlg() = default;

const MessageMap* CTalvenorDlg::ThisMessageMap() {
  static const MessageMap map{CDialog::ThisMessageMap(),
                              {
                                  MessageEntry(WM_PAINT, &CTalvenorDlg::OnPaint),
                                  MessageEntry(WM_QUERYDRAGICON, &CTalvenorDlg::OnQueryDragIcon),
                                  CommandEntry(IDOK, BN_CLICKED, &CTalvenorDlg::OnSaveRequestFile),
                              }};
  return &map;
}

void CTalvenorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_EDIT_NAME, m_strName);
  DDX_Text(pDX, IDC_EDIT_COMPANY, m_strCompany);
}

BOOL CTalvenorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  return TRUE;
}

void CTalvenorDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CTalvenorDlg::OnQueryDragIcon() { return m_hIcon; }

void CTalvenorDlg::OnSaveRequestFile() {
  UpdateData(TRUE);
  if (IsRequiredDataMissing(m_strName, m_strCompany)) {
    AfxMessageBox(kRequiredDataMissing, MB_OK, 0);
    return;
  }

  MachineTag tag;
  CollectRequest(tag, m_strName, m_strCompany);

  CFileDialog fileDialog(FALSE, u"qrx", u"ZEMRequest.qrx", 0, u"ZEM License Request (*.qrx)|*.qrx|All Files (*.*)|*.*||",
                         nullptr);
  const CString strInitialDir = Widen("C:\\");
  fileDialog.m_ofn.lpstrInitialDir = strInitialDir.c_str();
  if (fileDialog.DoModal() != IDOK) return;

  if (!StoreRequest(tag, fileDialog.GetPathName(), m_writer)) {
    AfxMessageBox(kErrorWritingRequest, MB_OK, 0);
    return;
  }

  CString strFolder;
  CString strFileName;
  SplitPathName(fileDialog.GetPathName(), strFolder, strFileName);
  ShellExecute(nullptr, u"open", strFolder.c_str(), nullptr, nullptr, SW_SHOW);

  AfxMessageBox(RequestWrittenMessage(fileDialog.GetPathName()), MB_OK, 0);
  OnOK();
}
