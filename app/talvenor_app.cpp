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

  // A start-up that cannot go on ends with a failure status, so that whoever started
  // the tool can tell that nothing could be done.
  if (!AfxSocketInit()) {
    AfxMessageBox(u"Could not initialize Sockets!\nCheck network configuration.", MB_OK, 0);
    m_nExitCode = 1;
    return FALSE;
  }

  RequestKeyResult<RequestKey> key = m_requestKeyPath.empty() ? RequestKey::Load() : RequestKey::Load(m_requestKeyPath);
  if (!key) {
    AfxMessageBox(CString::FromUtf8(key.error().Sentence()), MB_OK | MB_ICONSTOP, 0);
    m_nExitCode = 1;
    return FALSE;
  }
  m_requestKey = std::move(key).value();

  // However the dialog ends, Cancel included, the tool did what was asked of it.
  m_nExitCode = 0;
  CTalvenorDlg dlg(*m_requestKey);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  return FALSE;
}
