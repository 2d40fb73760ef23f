// talvenor-request against the request dialog: on the same scripted machine, a
// request written by the program and one written through the dialog's save command
// are the same file. Runs on either window layer (Qt offscreen, or Wine's dialog
// manager on the program's resources).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/talvenor_app.h"
#include "app/talvenor_dlg.h"
#include "classlib/cfile.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/request_tool_support.h"
#include "ui/afxwin.h"
#include "ui/desktop.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

/// A request dialog that fills its fields and presses the save button as soon as
/// the window layer has made it, then cancels if that left it open.
class SavingDlg : public CTalvenorDlg {
 public:
  SavingDlg(const RequestKey& key, CString name, CString company)
      : CTalvenorDlg(key), m_name(std::move(name)), m_company(std::move(company)) {}
  BOOL OnInitDialog() override {
    const BOOL focus = CTalvenorDlg::OnInitDialog();
    SetDlgItemText(IDC_EDIT_NAME, m_name);
    SetDlgItemText(IDC_EDIT_COMPANY, m_company);
    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!m_ended) SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return focus;
  }

 protected:
  void OnOK() override {
    m_ended = true;
    CTalvenorDlg::OnOK();
  }
  void OnCancel() override {
    m_ended = true;
    CTalvenorDlg::OnCancel();
  }

 private:
  CString m_name;
  CString m_company;
  bool m_ended = false;
};

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ToolAndDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "request_tool_dialog_tests";
    static char* argv[] = {name, nullptr};
    AfxWinInit(argc, argv);
  }

  /// Writes a request for name and company through the dialog, the file dialog
  /// answering with path; gives the message boxes' texts.
  std::vector<CString> SaveThroughTheDialog(const CString& name, const CString& company, const CString& path) {
    std::vector<CString> boxes;
    const ScopedSeam<MessageBoxPresenter, &SetMessageBoxPresenter> box([&](const MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
    const ScopedSeam<FileDialogPresenter, &SetFileDialogPresenter> file(
        [&](const FileDialogRequest&) { return FileDialogAnswer{true, path}; });
    const ScopedSeam<FolderOpener, &SetFolderOpener> opener([](const CString&) { return true; });
    const RequestKey key = RequestKey::Load().value();
    SavingDlg dlg(key, name, company);
    theApp.m_pMainWnd = &dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    theApp.m_pMainWnd = nullptr;
    return boxes;
  }

  ScriptedMachine machine;
  TempFolder temp{"tool-dialog"};
};

TEST_F(ToolAndDialog, BothWriteTheSameRequest) {
  const struct {
    const char16_t* name;
    const char16_t* company;
  } people[] = {
      {u"Ada", u"Engines"},
      {u"Łukasz Żółć", u"山田太郎"},
      {u" ", u" "},  // blanks count as filled in both
  };
  int n = 0;
  for (const auto& person : people) {
    SCOPED_TRACE(CString(person.name).ToUtf8());
    const CString byDialog = CFile::FullPath(temp.Path("dialog-" + std::to_string(n) + ".qrx"));
    const CString byTool = CFile::FullPath(temp.Path("tool-" + std::to_string(n) + ".qrx"));
    ++n;
    const std::vector<CString> boxes = SaveThroughTheDialog(person.name, person.company, byDialog);
    const Outcome run = RunTool({"--name", Utf8(person.name), "--company", Utf8(person.company), "-o", Utf8(byTool)});
    ASSERT_EQ(run.status, 0) << run.err;

    // The same final text: the dialog's box, the program's standard output.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0]) + "\n", WrittenMessage(byDialog));
    EXPECT_EQ(run.out, WrittenMessage(byTool));

    const std::vector<char> dialogBytes = Bytes(fs::path(byDialog.str()));
    ASSERT_FALSE(dialogBytes.empty());
    EXPECT_EQ(Bytes(fs::path(byTool.str())), dialogBytes);
    const auto tag = ReadRequest(fs::path(byTool.str()));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->m_strName, person.name);
    EXPECT_EQ(tag->m_strCompany, person.company);
    EXPECT_EQ(tag->m_strMacAddress, u"00-1A-2B-3C-4D-5E");  // the scripted machine's, not this one's
  }
}

TEST_F(ToolAndDialog, BothRefuseAnEmptyFieldWithTheSameText) {
  std::vector<CString> boxes;
  {
    const ScopedSeam<MessageBoxPresenter, &SetMessageBoxPresenter> box([&](const MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
    const RequestKey key = RequestKey::Load().value();
    SavingDlg dlg(key, u"Ada", u"");
    theApp.m_pMainWnd = &dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    theApp.m_pMainWnd = nullptr;
  }
  const Outcome run = RunTool({"--name", "Ada", "--company", "", "-o", Utf8(temp.Path("r.qrx"))});
  EXPECT_EQ(run.status, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(run.err, Said({Utf8(boxes[0])}));
  EXPECT_EQ(temp.EntryCount(), 0u);
}

}  // namespace
