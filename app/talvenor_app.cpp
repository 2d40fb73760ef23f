#include "app/talvenor_app.h"

#include "app/talvenor_dlg.h"

// The one application object; the window layer finds it when the program starts.
CTalvenorApp theApp;

CTalvenorApp::CTalvenorApp() : CWinApp(nullptr) {}

CTalvenorApp::~CTalvenorApp() = default;

const MessageMap* CTalvenorApp::ThisMessageMap() {
  static const MessageMap map{CWinApp::ThisMessageMap(), {CommandEntry(ID_HELP, BN_CLICKED, &CWinApp::OnHelp)}};
  return &map;
}

BOOL CTalvenorApp::InitInstance() {
  INITCOMMONCONTROLSEX initControls;
  initControls.dwSize = sizeof(initControls);
  initControls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&initControls);

  if (!AfxSocketInit()) {
    AfxMessageBox(u"Could not initialize Sockets!\nCheck network configuration.", MB_OK, 0);
    return FALSE;
  }

  try {
    m_requestKey = RequestKey::Load(m_requestKeyPath.empty() ? DefaultRequestKeyPath() : m_requestKeyPath);
  } catch (const CRequestKeyException& e) {
    AfxMessageBox(CString::FromUtf8(e.Sentence()), MB_OK | MB_ICONSTOP, 0);
    return FALSE;
  }

  CTalvenorDlg dlg(*m_requestKey);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  return FALSE;
}
