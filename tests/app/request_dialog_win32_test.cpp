// The request dialog on the Win32 window layer: the real dialog manager on the
// program's template resource, the desktop (message boxes, file dialog, folder
// opening, sockets) scripted through the layer's contact points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/talvenor_app.h"
#include "app/talvenor_dlg.h"
#include "classlib/cfile.h"
#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/win32/file_win32.h"
#include "machine/machine_tag.h"
#include "ui/afxwin.h"
#include "tests/app/window_probe_win32.h"
#include "tests/support/desktop_recorder.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/request_dialog_scenarios.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/system_calls_win32.h"
#include "tests/support/temp_folder.h"
#include "ui/desktop.h"

namespace fs = std::filesystem;
using testsupport::DesktopRecorder;
using testsupport::FinalMessage;
using testsupport::TempFolder;

namespace {

const RequestKey& TestKey() { return testsupport::TestRequestKey(); }

/// A request dialog that runs its script once the dialog manager has made it, then
/// closes itself with Cancel if the script left it open (unless it set keepOpen).
class ScriptedDlg : public CTalvenorDlg {
 public:
  ScriptedDlg(const RequestKey& key, std::function<void(ScriptedDlg&)> script)
      : CTalvenorDlg(key), m_script(std::move(script)) {}
  BOOL OnInitDialog() override {
    const BOOL focus = CTalvenorDlg::OnInitDialog();
    m_script(*this);
    if (GetSafeHwnd() && !ended && !keepOpen) Close();
    return focus;
  }
  void Fill(const CString& name, const CString& company) {
    SetDlgItemText(IDC_EDIT_NAME, name);
    SetDlgItemText(IDC_EDIT_COMPANY, company);
  }
  /// Enter: the default button's command.
  void Save() { SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
  void Close() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
  bool ended = false;
  bool keepOpen = false;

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
  DesktopRecorder desktop;
  TempFolder temp{"app"};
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
  for (const testsupport::MissingFieldCase& c : testsupport::kMissingFieldCases) {
    const char16_t* name = c.name;
    const char16_t* company = c.company;
    DesktopRecorder local;
    ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
      d.Fill(name, company);
      d.Save();
      EXPECT_FALSE(d.ended);
      EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), name);  // the fields keep what was typed
    });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ASSERT_EQ(local.boxes.size(), 1u);
    EXPECT_EQ(local.boxes[0].text, testsupport::kMissingFieldBox.text);
    EXPECT_EQ(local.boxes[0].type, testsupport::kMissingFieldBox.type);
    EXPECT_EQ(local.boxes[0].icon, testsupport::kMissingFieldBox.icon);
    EXPECT_EQ(local.boxes[0].caption, u"app_tests");
    EXPECT_EQ(local.boxes[0].owner, &dlg);
    EXPECT_TRUE(local.fileDialogs.empty());
  }
}

TEST_F(Win32RequestDialog, SaveWritesTheRequestOpensTheFolderAndEnds) {
  const CString path = temp.Path("ZEMRequest.qrx");
  desktop.steps.push_back([&] { return FileDialogAnswer{true, path}; });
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

  ASSERT_EQ(desktop.openedFolders.size(), 1u);
  EXPECT_EQ(desktop.openedFolders[0], CString::FromUtf8(temp.path().string() + "\\"));
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, FinalMessage(path));
  EXPECT_EQ(desktop.boxes[0].owner, &dlg);
  const auto tag = testsupport::LoadRequestFile(temp.path() / "ZEMRequest.qrx");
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
  };
  // A file error raised where this side's save command meets the desktop, then the
  // exceptions both sides report alike.
  std::vector<Case> cases = {
      {"file error", []() -> FileDialogAnswer { throw CFileException(CFileException::diskFull, 0, u"X:\\r.qrx"); },
       u"Disk full while accessing X:\\r.qrx.", MessageBoxIcon::Critical, false},
  };
  for (const testsupport::EscapingExceptionCase& shared : testsupport::EscapingExceptionCases()) {
    cases.push_back({shared.what, [raise = shared.raise]() -> FileDialogAnswer { raise(); return {}; }, shared.text,
                     shared.icon, shared.applicationModal});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopRecorder local;
    local.steps.push_back(c.fail);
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
    EXPECT_TRUE(local.openedFolders.empty());
  }
}

TEST_F(Win32RequestDialog, AFailingWriteShowsTheErrorAndWritesNothing) {
  const CString path = temp.Path("ZEMRequest.qrx");
  desktop.steps.push_back([&] { return FileDialogAnswer{true, path}; });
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
  EXPECT_TRUE(desktop.openedFolders.empty());
  EXPECT_FALSE(fs::exists(temp.path() / "ZEMRequest.qrx"));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 0);
}

// A target that another program holds open without sharing is found out at the
// open: the two boxes of a file that cannot be opened, nothing written, the dialog
// still open.
TEST_F(Win32RequestDialog, ATargetHeldOpenElsewhereShowsTheOpenFailure) {
  const CString path = temp.Path("ZEMRequest.qrx");
  std::ofstream(temp.path() / "ZEMRequest.qrx", std::ios::binary) << "old";
  desktop.answers.push_back({true, path});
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
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(desktop.boxes[i].text, testsupport::kOpenFailureBoxes[i].text);
    EXPECT_EQ(desktop.boxes[i].type, testsupport::kOpenFailureBoxes[i].type);
  }
  EXPECT_TRUE(desktop.openedFolders.empty());
  std::ifstream in(temp.path() / "ZEMRequest.qrx", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// The same for a holder that shares reading and writing, or deletion too: never a
// stop box at the end, never its file replaced while it has it open.
TEST_F(Win32RequestDialog, ATargetHeldWithSharingShowsTheOpenFailure) {
  const CString path = temp.Path("ZEMRequest.qrx");
  std::ofstream(temp.path() / "ZEMRequest.qrx", std::ios::binary) << "old";
  for (const std::uint32_t share : {win32::kShareRead | win32::kShareWrite,
                                    win32::kShareRead | win32::kShareWrite | win32::kShareDelete}) {
    SCOPED_TRACE(testing::Message() << "holder shares " << share);
    desktop.boxes.clear();
    desktop.answers.push_back({true, path});
    std::uint32_t err = 0;
    const int holder = win32::CreateFile(path.str(), win32::kGenericRead, share, win32::kOpenExisting, false, err);
    ASSERT_NE(holder, -1) << err;
    ScriptedDlg dlg(TestKey(), [](ScriptedDlg& d) {
      d.Fill(u"Ann", u"Acme");
      d.Save();
      EXPECT_FALSE(d.ended);
    });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    win32::CloseHandle(holder, err);
    ASSERT_EQ(desktop.boxes.size(), 2u);
    EXPECT_EQ(desktop.boxes[0].text, u"Could not open file.");
    EXPECT_EQ(desktop.boxes[1].text, u"Error writing SoftKey request file.");
    EXPECT_TRUE(desktop.openedFolders.empty());
    std::ifstream in(temp.path() / "ZEMRequest.qrx", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
  }
}

TEST_F(Win32RequestDialog, StartUpProblemsShowOneMessageAndNoDialog) {
  // A key setting that is missing, a folder or too short.
  for (const testsupport::KeySettingProblem& c : testsupport::MakeKeySettingProblems(temp.path())) {
    SCOPED_TRACE(c.key.string());
    desktop.boxes.clear();
    theApp.m_requestKeyPath = c.key;
    EXPECT_EQ(theApp.InitInstance(), FALSE);
    theApp.m_requestKeyPath.clear();
    // AfxWinMain gives the program's status from ExitInstance.
    EXPECT_EQ(theApp.ExitInstance(), 1);
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes[0].text, c.text);
    EXPECT_EQ(desktop.boxes[0].icon, testsupport::kKeySettingProblemIcon);
    EXPECT_EQ(desktop.boxes[0].owner, nullptr);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  }

  // Sockets that do not start.
  desktop.boxes.clear();
  SocketStartup previous = SetSocketStartup([] { return false; });
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  SetSocketStartup(std::move(previous));
  EXPECT_EQ(theApp.ExitInstance(), 1);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, u"Could not initialize Sockets!\nCheck network configuration.");
  EXPECT_EQ(desktop.boxes[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(desktop.boxes[0].owner, nullptr);
  EXPECT_TRUE(desktop.fileDialogs.empty());
}

/// Whether a window's middle is the middle of area (each doubled, so that halving
/// rounds away nothing) within the pixel that centring an odd size leaves over.
testing::AssertionResult CentredIn(const win32probe::Place& window, const win32probe::Place& area) {
  const long dx = (window.left + window.right) - (area.left + area.right);
  const long dy = (window.top + window.bottom) - (area.top + area.bottom);
  if (window.Width() > 0 && std::abs(dx) <= 2 && std::abs(dy) <= 2) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "window " << window.left << "," << window.top << " " << window.Width() << "x"
                                     << window.Height() << " is off the middle of " << area.left << "," << area.top
                                     << " " << area.Width() << "x" << area.Height() << " by " << dx / 2.0 << ","
                                     << dy / 2.0;
}

TEST_F(Win32RequestDialog, TheDialogOpensCentredInTheWorkArea) {
  win32probe::Place place;
  win32probe::Place area;
  ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
    d.keepOpen = true;
    win32probe::WhenReady([&] {  // in the modal loop: the dialog shows
      place = win32probe::WindowPlace(d.GetSafeHwnd());
      area = win32probe::WorkArea(d.GetSafeHwnd());
      d.Close();
      return true;
    });
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  EXPECT_TRUE(CentredIn(place, area));
}

TEST_F(Win32RequestDialog, TheRealSaveDialogOpensCentredOverTheRequestDialog) {
  const FileDialogPresenter scripted = SetFileDialogPresenter({});  // the system's own dialog
  win32probe::FileDialogRecorder call;
  void* owner = nullptr;
  win32probe::Place ownerPlace;
  win32probe::Place savePlace;
  win32probe::Place area;
  ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
    d.keepOpen = true;
    win32probe::WhenReady([&] {
      owner = d.GetSafeHwnd();
      d.Fill(u"Ann", u"Acme");
      int tries = 0;
      win32probe::WhenReady([&, tries]() mutable {  // in the save dialog's loop
        void* save = win32probe::ShownWindowOwnedBy(owner);
        if (!save) return ++tries > 200;
        savePlace = win32probe::WindowPlace(save);
        ownerPlace = win32probe::WindowPlace(owner);
        area = win32probe::WorkArea(save);
        win32probe::Cancel(save);
        return true;
      });
      d.Save();
      d.Close();
      return true;
    });
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  SetFileDialogPresenter(scripted);
  // The record as the system received it: the first pair through index 0, the
  // class library's own two flags, its hook, the request dialog as owner.
  ASSERT_TRUE(win32probe::FileDialogRecorder::last.called);
  EXPECT_EQ(win32probe::FileDialogRecorder::last.filterIndex, 0u);
  EXPECT_EQ(win32probe::FileDialogRecorder::last.flags, static_cast<unsigned>(OFN_EXPLORER | OFN_ENABLEHOOK));
  EXPECT_TRUE(win32probe::FileDialogRecorder::last.hook);
  EXPECT_EQ(win32probe::FileDialogRecorder::last.owner, owner);
  ASSERT_GT(savePlace.Width(), 0) << "no save dialog showed";
  EXPECT_TRUE(CentredIn(savePlace, ownerPlace));
  EXPECT_GE(savePlace.left, area.left);
  EXPECT_GE(savePlace.top, area.top);
  EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(Win32RequestDialog, TheMinimisedDialogSendsIconEraseToItsOwnWindow) {
  bool iconic = false;
  std::vector<unsigned> seen;
  ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
    d.keepOpen = true;
    win32probe::WhenReady([&] {
      win32probe::Minimise(d.GetSafeHwnd());
      iconic = d.IsIconic() != FALSE;
      {
        win32probe::MessageSpy spy(d.GetSafeHwnd());
        d.SendMessage(WM_PAINT);
        seen = spy.seen;
      }
      d.Close();
      return true;
    });
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  EXPECT_TRUE(iconic);
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<unsigned>(WM_ICONERASEBKGND)), seen.end());
}

TEST_F(Win32RequestDialog, TheRealSocketsStartAndTheTitleIsTheProgramName) {
  EXPECT_EQ(AfxSocketInit(), TRUE);  // Windows Sockets 1.1 through WSAStartup
  ASSERT_NE(theApp.m_pszAppName, nullptr);
  EXPECT_EQ(CString(theApp.m_pszAppName), u"app_tests");
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
}


// The same dialog with the desktop's real calls: the layer's contact points left to
// the system, every call taken at the program's import table and looked at as
// Windows receives it. Boxes, the save dialog and the shell are answered there and
// never show.
class Win32RequestDialogCalls : public Win32RequestDialog {
 protected:
  void SetUp() override {
    for (const char* function : {"MessageBoxW", "GetSaveFileNameW", "ShellExecuteW", "WSAStartup", "CreateFileW"}) {
      ASSERT_TRUE(windows.Sees(function)) << function << " is not in the program's import tables";
    }
  }
  testsupport::ScopedMessageBoxPresenter realBoxes{MessageBoxPresenter{}};
  testsupport::ScopedFileDialogPresenter realDialog{FileDialogPresenter{}};
  testsupport::ScopedFolderOpener realOpener{FolderOpener{}};
  testsupport::ScopedSocketStartup realSockets{SocketStartup{}};
  syscalls::SystemCalls windows;
};

// Every box of the tool is an OK box with the exclamation icon unless it names its own.
constexpr unsigned kOkExclamation = MB_OK | MB_ICONEXCLAMATION;

TEST_F(Win32RequestDialogCalls, ASavedRequestReachesWindowsAsDescribed) {
  using namespace std::string_literals;
  const CString path = temp.Path("ZEMRequest.qrx");
  windows.fileDialogAnswers.push_back(path.str());
  void* owner = nullptr;
  ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
    owner = d.GetSafeHwnd();
    d.Fill(u"Ann Example", u"Acme Ltd");
    d.Save();
  });
  EXPECT_EQ(Run(dlg), IDOK);
  ASSERT_NE(owner, nullptr);

  ASSERT_EQ(windows.fileDialogs.size(), 1u);
  const syscalls::FileDialogCall& save = windows.fileDialogs[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.structSize, save.expectedStructSize);
  EXPECT_EQ(save.owner, owner);
  EXPECT_EQ(save.filter, u"ZEM License Request (*.qrx)\0*.qrx\0All Files (*.*)\0*.*\0\0"s);
  EXPECT_FALSE(save.customFilter);
  EXPECT_EQ(save.maxCustomFilter, 0u);
  EXPECT_EQ(save.filterIndex, 0u);
  EXPECT_EQ(save.file, u"ZEMRequest.qrx"s);
  EXPECT_EQ(save.maxFile, 260u);
  EXPECT_FALSE(save.fileTitle);
  EXPECT_EQ(save.initialFolder, u"C:\\"s);
  EXPECT_EQ(save.title, std::nullopt);
  EXPECT_EQ(save.flags, OFN_EXPLORER | OFN_ENABLEHOOK);
  EXPECT_EQ(save.flagsEx, 0u);
  EXPECT_EQ(save.defaultExtension, u"qrx"s);
  EXPECT_TRUE(save.hook);
  EXPECT_FALSE(save.templateName);

  ASSERT_EQ(windows.shell.size(), 1u);
  const syscalls::ShellCall& shell = windows.shell[0];
  EXPECT_EQ(shell.window, nullptr);
  EXPECT_EQ(shell.verb, u"open"s);
  EXPECT_EQ(shell.file, CString::FromUtf8(temp.path().string() + "\\").str());
  EXPECT_EQ(shell.parameters, std::nullopt);
  EXPECT_EQ(shell.directory, std::nullopt);
  EXPECT_EQ(shell.showCommand, SW_SHOW);

  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].owner, owner);
  EXPECT_EQ(windows.boxes[0].text, FinalMessage(path).str());
  EXPECT_EQ(windows.boxes[0].caption, u"app_tests");
  EXPECT_EQ(windows.boxes[0].type, kOkExclamation);

  // The request's files are made without an inheritable handle, so that no program
  // started meanwhile (the folder's window among them) holds one.
  const std::u16string folder = CString::FromUtf8(temp.path().string()).str();
  int writes = 0;
  for (const syscalls::FileOpenCall& open : windows.fileOpens) {
    if (open.path.compare(0, folder.size(), folder) != 0 || !(open.access & win32::kGenericWrite)) continue;
    ++writes;
    EXPECT_FALSE(open.inheritable) << CString(open.path).ToUtf8();
  }
  EXPECT_GE(writes, 1);
  const auto tag = testsupport::LoadRequestFile(temp.path() / "ZEMRequest.qrx");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->m_strName, u"Ann Example");
}

TEST_F(Win32RequestDialogCalls, ACancelledSaveDialogWritesAndShowsNothing) {
  ScriptedDlg dlg(TestKey(), [](ScriptedDlg& d) {
    d.Fill(u"Ann", u"Acme");
    d.Save();
    EXPECT_FALSE(d.ended);
  });
  EXPECT_EQ(Run(dlg), IDCANCEL);
  EXPECT_EQ(windows.fileDialogs.size(), 1u);
  EXPECT_TRUE(windows.shell.empty());
  EXPECT_TRUE(windows.boxes.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 0);
}

// Each box as Windows receives it: text, caption, type bits (icon, modality) and owner.
TEST_F(Win32RequestDialogCalls, TheBoxesReachWindowsWithTheirIconModalityAndOwner) {
  struct Box {
    const char16_t* text;
    unsigned type;
  };
  struct Case {
    const char* what;
    const char16_t* name;
    std::function<FileDialogAnswer()> fail;  // the save dialog's part, real when empty
    std::vector<Box> boxes;
  };
  const CString held = temp.Path("held.qrx");
  std::ofstream(temp.path() / "held.qrx", std::ios::binary) << "old";
  const Case cases[] = {
      {"a missing field", u"", {}, {{u"Required Data Is Missing.", kOkExclamation}}},
      {"a file that cannot be opened", u"Ann", [&] { return FileDialogAnswer{true, held}; },
       {{u"Could not open file.", MB_OK | MB_ICONWARNING}, {u"Error writing SoftKey request file.", kOkExclamation}}},
      {"out of memory", u"Ann", []() -> FileDialogAnswer { throw CMemoryException(); },
       {{u"Out of memory.", MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL}}},
      {"an exception without words", u"Ann", []() -> FileDialogAnswer { throw testsupport::SilentException(); },
       {{u"Internal application error.", MB_OK | MB_ICONSTOP}}},
  };
  CFile holder;
  ASSERT_TRUE(holder.Open(held, CFile::modeRead | CFile::shareExclusive));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows.boxes.clear();
    testsupport::ScopedFileDialogPresenter dialog{c.fail ? FileDialogPresenter([&](const FileDialogRequest&) {
      return c.fail();
    }) : FileDialogPresenter{}};
    void* owner = nullptr;
    ScriptedDlg dlg(TestKey(), [&](ScriptedDlg& d) {
      owner = d.GetSafeHwnd();
      d.Fill(c.name, u"Acme");
      d.Save();
      EXPECT_FALSE(d.ended);
    });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ASSERT_EQ(windows.boxes.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(windows.boxes[i].text, c.boxes[i].text);
      EXPECT_EQ(windows.boxes[i].type, c.boxes[i].type) << std::hex << windows.boxes[i].type;
      EXPECT_EQ(windows.boxes[i].owner, owner);
      EXPECT_EQ(windows.boxes[i].caption, u"app_tests");
    }
  }
  holder.Close();
}

// Windows Sockets started for exactly 1.1: asked for 1.1, and refused, cleaned up and
// WSAVERNOTSUPPORTED set when Windows grants another version; then the start-up shows
// its one box, which has no owner.
TEST_F(Win32RequestDialogCalls, TheSocketsStartForExactlyVersionOneOne) {
  constexpr int kVersionNotSupported = 10092;  // WSAVERNOTSUPPORTED
  struct Case {
    const char* what;
    std::optional<unsigned> granted;
    bool started;
  };
  const Case cases[] = {
      {"Windows itself", std::nullopt, true},
      {"1.1 granted", 0x0101, true},
      {"2.2 granted", 0x0202, false},
      {"1.0 granted", 0x0001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    windows.socketVersionsAsked.clear();
    windows.socketErrorsSet.clear();
    windows.socketCleanups = 0;
    windows.socketsGranted = c.granted;
    EXPECT_EQ(AfxSocketInit(), c.started ? TRUE : FALSE);
    EXPECT_EQ(windows.socketVersionsAsked, std::vector<unsigned>{0x0101});
    EXPECT_EQ(windows.socketCleanups, c.started ? 0 : 1);
    EXPECT_EQ(windows.socketErrorsSet, c.started ? std::vector<int>{} : std::vector<int>{kVersionNotSupported});
  }

  // A start that took 2.2 would go on to show the dialog, with nobody to close it.
  ASSERT_FALSE(HasFailure());
  windows.boxes.clear();
  windows.socketsGranted = 0x0202;
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].text, u"Could not initialize Sockets!\nCheck network configuration.");
  EXPECT_EQ(windows.boxes[0].type, kOkExclamation);
  EXPECT_EQ(windows.boxes[0].owner, nullptr);
  EXPECT_EQ(windows.boxes[0].caption, u"app_tests");
  EXPECT_TRUE(windows.fileDialogs.empty());
}

}  // namespace
