// The request dialog on the Win32 window layer: the real dialog manager on the
// program's template resource, the desktop (message boxes, file dialog, folder
// opening, sockets) scripted through the layer's contact points.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/talvenor_app.h"
#include "app/talvenor_dlg.h"
#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "classlib/cfile.h"
#include "classlib/cmemfile.h"
#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "machine/machine_tag.h"
#include "ui/afxwin.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scoped_seams.h"
#include "ui/ui_hooks.h"

namespace fs = std::filesystem;

namespace {

CString FinalMessage(const CString& path) {
  return u"License file: " + path +
         u" written.\n\nE-mail this file to ZEM to obtain a SoftKey.\n\nWhen you receive the key, double-click the "
         u"file and QZ will install it.";
}

/// Records every message box, file dialog and folder opening; file dialogs take their
/// answers from a queue of scripted steps (cancel when it is empty).
struct Desktop {
  Desktop() {
    previousBox = SetMessageBoxPresenter([this](const MessageBoxRequest& r) {
      boxes.push_back(r);
      return IDOK;
    });
    previousFile = SetFileDialogPresenter([this](const FileDialogRequest& r) {
      fileDialogs.push_back(r);
      if (answers.empty()) return FileDialogAnswer{};
      auto step = answers.front();
      answers.pop_front();
      return step();
    });
    previousOpener = SetFolderOpener([this](const CString& path) {
      folders.push_back(path);
      return true;
    });
  }
  ~Desktop() {
    SetMessageBoxPresenter(std::move(previousBox));
    SetFileDialogPresenter(std::move(previousFile));
    SetFolderOpener(std::move(previousOpener));
  }
  std::vector<MessageBoxRequest> boxes;
  std::vector<FileDialogRequest> fileDialogs;
  std::deque<std::function<FileDialogAnswer()>> answers;
  std::vector<CString> folders;
  MessageBoxPresenter previousBox;
  FileDialogPresenter previousFile;
  FolderOpener previousOpener;
};

/// A request dialog that runs its script once the dialog manager has made it, then
/// closes itself with Cancel if the script left it open.
class ScriptedDlg : public CTalvenorDlg {
 public:
  ScriptedDlg(const RequestKey& key, std::function<void(ScriptedDlg&)> script)
      : CTalvenorDlg(key), m_script(std::move(script)) {}
  BOOL OnInitDialog() override {
    const BOOL focus = CTalvenorDlg::OnInitDialog();
    m_script(*this);
    if (GetSafeHwnd() && !ended) SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return focus;
  }
  void Fill(const CString& name, const CString& company) {
    SetDlgItemText(IDC_EDIT_NAME, name);
    SetDlgItemText(IDC_EDIT_COMPANY, company);
  }
  /// Enter: the default button's command.
  void Save() { SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
  bool ended = false;

 protected:
  void OnOK() override {
    ended = true;
    CTalvenorDlg::OnOK();
  }
  void OnCancel() override {
    ended = true;
    CTalvenorDlg::OnCancel();
  }

 private:
  std::function<void(ScriptedDlg&)> m_script;
};

class TempFolder {
 public:
  TempFolder() {
    m_path = fs::temp_directory_path() / ("talvenor-app-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }
  CString Path(const std::string& name) const { return CString::FromUtf8((m_path / name).string()); }

 private:
  fs::path m_path;
};

const RequestKey& TestKey() {
  static const RequestKey key = RequestKey::Load(DefaultRequestKeyPath());
  return key;
}

std::unique_ptr<MachineTag> DecodeRequest(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  CMemFile memory;
  memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  ArchiveCryptic cipher(DefaultRequestKeyPath());
  cipher.Crypt(&memory, 0);
  memory.SeekToBegin();
  auto tag = std::make_unique<MachineTag>();
  CArchive ar(&memory, CArchive::load);
  tag->Serialize(ar);
  ar.Close();
  return tag;
}

class SilentException : public CException {
 public:
  bool GetErrorMessage(CString&) const override { return false; }
};

class Win32RequestDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    AfxWinInit(argc, argv);
  }
  INT_PTR Run(ScriptedDlg& dlg) {
    theApp.m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    theApp.m_pMainWnd = nullptr;
    return result;
  }
  Desktop desktop;
  TempFolder temp;
};

TEST_F(Win32RequestDialog, TheTemplateResourceGivesTheControls) {
  ScriptedDlg dlg(TestKey(), [](ScriptedDlg& d) {
    EXPECT_NE(d.GetSafeHwnd(), nullptr);
    for (int id : {IDC_EDIT_NAME, IDC_EDIT_COMPANY, IDOK, IDCANCEL}) EXPECT_NE(d.GetDlgItem(id), nullptr) << id;
    EXPECT_EQ(d.GetDlgItemText(IDOK), u"Save SoftKey Request File");
    EXPECT_EQ(d.GetDlgItemText(IDCANCEL), u"Cancel");
    EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), u"");
    EXPECT_EQ(d.GetDlgItem(999), nullptr);
    // The icon comes from the program's resources, both sizes set alike.
    EXPECT_NE(d.m_hIcon, nullptr);
    EXPECT_EQ(d.GetIcon(TRUE), d.m_hIcon);
    EXPECT_EQ(d.GetIcon(FALSE), d.m_hIcon);
    EXPECT_EQ(d.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(d.m_hIcon));
    EXPECT_EQ(d.IsIconic(), FALSE);
    RECT rect;
    d.GetClientRect(&rect);
    EXPECT_GT(rect.right, rect.bottom);  // 276 by 92 dialog units
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(Win32RequestDialog, AMissingFieldShowsOneBoxAndTheDialogStaysOpen) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {{u"Ann", u""}, {u"", u"Acme"}, {u"", u""}};
  for (const auto& [name, company] : cases) {
    Desktop local;
    ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
      d.Fill(name, company);
      d.Save();
      EXPECT_FALSE(d.ended);
      EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), name);  // the fields keep what was typed
    });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ASSERT_EQ(local.boxes.size(), 1u);
    EXPECT_EQ(local.boxes[0].text, u"Required Data Is Missing.");
    EXPECT_EQ(local.boxes[0].type, MB_OK);
    EXPECT_EQ(local.boxes[0].icon, MessageBoxIcon::Warning);  // the exclamation icon added to a plain OK box
    EXPECT_EQ(local.boxes[0].caption, u"app_tests");
    EXPECT_EQ(local.boxes[0].owner, &dlg);
    EXPECT_TRUE(local.fileDialogs.empty());
  }
}

TEST_F(Win32RequestDialog, SaveWritesTheRequestOpensTheFolderAndEnds) {
  const CString path = temp.Path("ZEMRequest.qrx");
  desktop.answers.push_back([&] { return FileDialogAnswer{true, path}; });
  ScriptedDlg dlg(TestKey(), [](ScriptedDlg& d) {
    d.Fill(u"Ann Example", u"Acme Ltd");
    d.Save();
  });
  EXPECT_EQ(Run(dlg), IDOK);
  ASSERT_EQ(desktop.fileDialogs.size(), 1u);
  const FileDialogRequest& asked = desktop.fileDialogs[0];
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.initialFolder, u"C:\\");  // a drive letter means something here
  EXPECT_EQ(asked.fileName, u"ZEMRequest.qrx");
  EXPECT_EQ(asked.defaultExtension, u"qrx");
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(asked.filters[0].description, u"ZEM License Request (*.qrx)");
  EXPECT_EQ(asked.filters[1].patterns, u"*.*");
  EXPECT_EQ(asked.selectedFilter, 0);
  EXPECT_EQ(asked.flags, OFN_EXPLORER | OFN_ENABLEHOOK);
  EXPECT_EQ(asked.owner, &dlg);

  ASSERT_EQ(desktop.folders.size(), 1u);
  EXPECT_EQ(desktop.folders[0], CString::FromUtf8(temp.path().string() + "\\"));
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, FinalMessage(path));
  EXPECT_EQ(desktop.boxes[0].owner, &dlg);
  const auto tag = DecodeRequest(temp.path() / "ZEMRequest.qrx");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->m_strName, u"Ann Example");
  EXPECT_EQ(tag->m_strCompany, u"Acme Ltd");
}

TEST_F(Win32RequestDialog, AnExceptionInAHandlerIsReportedAndTheDialogStaysOpen) {
  struct Case {
    const char* what;
    std::function<FileDialogAnswer()> fail;
    CString text;
    MessageBoxIcon icon;
    bool applicationModal;
  } const cases[] = {
      {"out of memory", []() -> FileDialogAnswer { throw CMemoryException(); }, u"Out of memory.",
       MessageBoxIcon::Warning, true},
      {"file error", []() -> FileDialogAnswer { throw CFileException(CFileException::diskFull, 0, u"X:\\r.qrx"); },
       u"Disk full while accessing X:\\r.qrx.", MessageBoxIcon::Critical, false},
      {"no description", []() -> FileDialogAnswer { throw SilentException(); }, u"Internal application error.",
       MessageBoxIcon::Critical, false},
      {"not a library exception", []() -> FileDialogAnswer { throw std::logic_error("x"); },
       u"Internal application error.", MessageBoxIcon::Critical, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desktop local;
    local.answers.push_back(c.fail);
    ScriptedDlg dlg(TestKey(), [](ScriptedDlg& d) {
      d.Fill(u"Ann", u"Acme");
      d.Save();
      EXPECT_FALSE(d.ended);
      EXPECT_NE(d.GetSafeHwnd(), nullptr);
    });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ASSERT_EQ(local.boxes.size(), 1u);
    EXPECT_EQ(local.boxes[0].text, c.text);
    EXPECT_EQ(local.boxes[0].icon, c.icon);
    EXPECT_EQ(local.boxes[0].applicationModal, c.applicationModal);
    EXPECT_TRUE(local.folders.empty());
  }
}

TEST_F(Win32RequestDialog, AFailingWriteShowsTheErrorAndWritesNothing) {
  const CString path = temp.Path("ZEMRequest.qrx");
  desktop.answers.push_back([&] { return FileDialogAnswer{true, path}; });
  testsupport::FailingFileSystem files(testsupport::FailingFileSystem::kWrite, 1, file_error::kDiskFull);
  ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
    d.Fill(u"Ann", u"Acme");
    {
      const testsupport::ScopedFileSystem failing(&files);
      d.Save();
    }
    EXPECT_FALSE(d.ended);
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, u"Disk full while accessing " + CFile::FullPath(path) + u".");
  EXPECT_EQ(desktop.boxes[0].icon, MessageBoxIcon::Critical);
  EXPECT_EQ(desktop.boxes[0].owner, &dlg);
  EXPECT_TRUE(desktop.folders.empty());
  EXPECT_FALSE(fs::exists(temp.path() / "ZEMRequest.qrx"));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 0);
}

// A target that another program holds open without sharing is found out at the
// open: the two boxes of a file that cannot be opened, nothing written, the dialog
// still open.
TEST_F(Win32RequestDialog, ATargetHeldOpenElsewhereShowsTheOpenFailure) {
  const CString path = temp.Path("ZEMRequest.qrx");
  std::ofstream(temp.path() / "ZEMRequest.qrx", std::ios::binary) << "old";
  desktop.answers.push_back([&] { return FileDialogAnswer{true, path}; });
  CFile holder;
  ASSERT_TRUE(holder.Open(path, CFile::modeRead | CFile::shareExclusive));
  ScriptedDlg dlg(TestKey(), [](ScriptedDlg& d) {
    d.Fill(u"Ann", u"Acme");
    d.Save();
    EXPECT_FALSE(d.ended);
    EXPECT_NE(d.GetSafeHwnd(), nullptr);
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  holder.Close();
  ASSERT_EQ(desktop.boxes.size(), 2u);
  EXPECT_EQ(desktop.boxes[0].text, u"Could not open file.");
  EXPECT_EQ(desktop.boxes[0].type, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(desktop.boxes[1].text, u"Error writing SoftKey request file.");
  EXPECT_EQ(desktop.boxes[1].type, MB_OK);
  EXPECT_TRUE(desktop.folders.empty());
  std::ifstream in(temp.path() / "ZEMRequest.qrx", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST_F(Win32RequestDialog, StartUpProblemsShowOneMessageAndNoDialog) {
  // A missing key setting.
  theApp.m_requestKeyPath = temp.path() / "none.key";
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  theApp.m_requestKeyPath.clear();
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text,
            CString::FromUtf8("Request key setting " + (temp.path() / "none.key").string() + " is missing."));
  EXPECT_EQ(desktop.boxes[0].icon, MessageBoxIcon::Critical);
  EXPECT_EQ(desktop.boxes[0].owner, nullptr);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);

  // Sockets that do not start.
  desktop.boxes.clear();
  SocketStartup previous = SetSocketStartup([] { return false; });
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  SetSocketStartup(std::move(previous));
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, u"Could not initialize Sockets!\nCheck network configuration.");
  EXPECT_EQ(desktop.boxes[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(desktop.boxes[0].owner, nullptr);
  EXPECT_TRUE(desktop.fileDialogs.empty());
}

TEST_F(Win32RequestDialog, TheRealSocketsStartAndTheTitleIsTheProgramName) {
  EXPECT_EQ(AfxSocketInit(), TRUE);  // Windows Sockets 1.1 through WSAStartup
  ASSERT_NE(theApp.m_pszAppName, nullptr);
  EXPECT_EQ(CString(theApp.m_pszAppName), u"app_tests");
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
}

}  // namespace
