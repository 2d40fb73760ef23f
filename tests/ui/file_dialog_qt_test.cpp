#include <gtest/gtest.h>

#include <QDir>

#include "tests/ui/window_test_support_qt.h"

using namespace testsupport;

namespace {

class FileDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartWindowLayer(); }
  DesktopRecorder desktop;
};

TEST_F(FileDialog, PathsThatDoNotFitTheBufferAreRefused) {
  const CString folder = u"/tmp/";
  struct Case {
    int length;  // of the whole path
    INT_PTR result;
  } const cases[] = {{259, IDOK}, {260, IDCANCEL}, {400, IDCANCEL}};
  for (const Case& c : cases) {
    CString path = folder;
    while (path.GetLength() < c.length) path += u'a';
    desktop.answers.push_back({true, path});
    CFileDialog dialog(FALSE, u"qrx", u"r.qrx", 0, u"Requests|*.qrx||");
    EXPECT_EQ(dialog.DoModal(), c.result) << c.length;
    EXPECT_EQ(dialog.GetPathName(), c.result == IDOK ? path : CString()) << c.length;
  }
}

TEST_F(FileDialog, CancelGivesNoPath) {
  CFileDialog dialog(FALSE, u"qrx", u"r.qrx");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(dialog.GetPathName().IsEmpty());
  desktop.answers.push_back({true, u""});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(FileDialog, SettingsReachTheDialog) {
  CFileDialog dialog(FALSE, u"txt", u"notes.txt", OFN_OVERWRITEPROMPT, u"Text (*.txt)|*.txt|Logs|*.log;*.out|Any|*.*||");
  dialog.m_ofn.nFilterIndex = 2;
  const CString start = u"/srv/requests";
  dialog.m_ofn.lpstrInitialDir = start.c_str();
  desktop.answers.push_back({true, u"/srv/requests/notes.txt"});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), u"/srv/requests/notes.txt");

  ASSERT_EQ(desktop.fileDialogs.size(), 1u);
  const FileDialogRequest& asked = desktop.fileDialogs[0];
  EXPECT_TRUE(asked.save);
  EXPECT_TRUE(asked.confirmOverwrite);
  EXPECT_EQ(asked.initialFolder, u"/srv/requests");
  EXPECT_EQ(asked.fileName, u"notes.txt");
  EXPECT_EQ(asked.defaultExtension, u"txt");
  ASSERT_EQ(asked.filters.size(), 3u);
  EXPECT_EQ(asked.filters[1].description, u"Logs");
  EXPECT_EQ(asked.filters[1].patterns, u"*.log;*.out");
  EXPECT_EQ(asked.selectedFilter, 1);
  EXPECT_EQ(asked.owner, nullptr);  // no main window
}

TEST_F(FileDialog, DriveRootStartsAtHome) {
  CFileDialog dialog(FALSE);
  const CString root = u"C:\\";
  dialog.m_ofn.lpstrInitialDir = root.c_str();
  dialog.m_ofn.nFilterIndex = 9;  // beyond the list: the first pair
  dialog.DoModal();
  ASSERT_EQ(desktop.fileDialogs.size(), 1u);
  EXPECT_EQ(desktop.fileDialogs[0].initialFolder, FromQString(QDir::homePath()));
  EXPECT_TRUE(desktop.fileDialogs[0].filters.empty());
  EXPECT_EQ(desktop.fileDialogs[0].selectedFilter, 0);
}

TEST(MessageBox, IconCaptionAndModalityFollowTheType) {
  StartWindowLayer();
  DesktopRecorder desktop;
  struct Case {
    UINT type;
    MessageBoxIcon icon;
    bool applicationModal;
  } const cases[] = {
      {MB_OK, MessageBoxIcon::Warning, false},
      {MB_ICONWARNING, MessageBoxIcon::Warning, false},
      {MB_ICONSTOP, MessageBoxIcon::Critical, false},
      {MB_ICONASTERISK, MessageBoxIcon::Information, false},
      {MB_ICONQUESTION, MessageBoxIcon::Question, false},
      {MB_ICONEXCLAMATION | MB_SYSTEMMODAL, MessageBoxIcon::Warning, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AfxMessageBox(u"text", c.type), IDOK);
    ASSERT_FALSE(desktop.boxes.empty());
    const MessageBoxRequest& box = desktop.boxes.back();
    EXPECT_EQ(box.icon, c.icon) << c.type;
    EXPECT_EQ(box.applicationModal, c.applicationModal) << c.type;
    EXPECT_EQ(box.caption, u"ui_tests");  // the test program's file name
    EXPECT_EQ(box.owner, nullptr);         // no main window yet
  }
}

}  // namespace
