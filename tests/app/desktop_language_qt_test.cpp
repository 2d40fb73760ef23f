// The request tool on a German desktop (the program runs under LANG=de_DE.UTF-8):
// the parts of the dialogs that Qt draws itself follow the desktop's language,
// while the tool's own texts and the bytes of the request stay exactly as on any
// other desktop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/talvenor_app.h"
#include "app/talvenor_dlg.h"
#include "tests/support/desktop_recorder.h"
#include "tests/ui/window_test_support_qt.h"
#include "tests/support/fake_platform.h"

using namespace testsupport;

namespace {

/// Whether the C library took the German locale from the environment (the window
/// layer's start sets the locale as the environment says).
bool GermanLocaleInForce() {
  const char* name = std::setlocale(LC_ALL, nullptr);
  return name && std::strstr(name, "de_DE") != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

template <typename T>
T* VisibleTopLevel() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(top); found && found->isVisible()) return found;
  }
  return nullptr;
}

std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// What the save dialog and the message box showed while a user asked for a request
/// with the company missing first, then opened the save dialog and cancelled it.
struct Shown {
  QString fileDialogTitle;
  QString acceptButton;
  QString rejectButton;
  QString proposedName;
  QString filter;
  QStringList boxTexts;
  QStringList boxButtons;
  QString title;
  QStringList ownTexts;  // the request dialog's buttons, labels and group box
};

Shown ShowTheStandardDialogs() {
  Shown shown;
  CTalvenorDlg dlg(TestRequestKey());
  theApp.m_pMainWnd = &dlg;
  auto dismissBox = [&] {
    WhenReady([&] {
      auto* box = VisibleTopLevel<QMessageBox>();
      if (!box) return false;
      shown.boxTexts << box->text();
      for (QAbstractButton* button : box->buttons()) shown.boxButtons << button->text();
      QTest::keyClick(box, Qt::Key_Return);
      return true;
    });
  };
  RunModal(dlg, [&] {
    QWidget* w = dlg.GetSafeHwnd();
    shown.title = w->windowTitle();
    for (int id : {IDOK, IDCANCEL}) shown.ownTexts << Control<QPushButton>(dlg, id)->text();
    for (auto* label : w->findChildren<QLabel*>()) shown.ownTexts << label->text();
    for (auto* group : w->findChildren<QGroupBox*>()) shown.ownTexts << group->title();
    dismissBox();
    Type("Ann Example");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Activate(w));
    WhenReady([&] {
      auto* files = VisibleTopLevel<QFileDialog>();
      if (!files) return false;
      shown.fileDialogTitle = files->windowTitle();
      if (auto* buttons = files->findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : buttons->buttons()) {
          const auto role = buttons->buttonRole(button);
          if (role == QDialogButtonBox::AcceptRole) shown.acceptButton = button->text();
          if (role == QDialogButtonBox::RejectRole) shown.rejectButton = button->text();
        }
      }
      if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) shown.proposedName = name->text();
      shown.filter = files->selectedNameFilter();
      files->reject();
      // The tool stays open after a cancelled save; the test ends it.
      WhenReady([&] {
        if (VisibleTopLevel<QFileDialog>()) return false;
        dlg.EndDialog(IDCANCEL);
        return true;
      });
      return true;
    });
    Press(Qt::Key_Tab);
    Type("Acme Ltd");
    Press(Qt::Key_Return);
  });
  return shown;
}

TEST(GermanDesktop, QtsOwnDialogPartsAreGermanAndTheToolsTextsUnchanged) {
  StartWindowLayer();
  if (!GermanLocaleInForce()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not available here (LOCPATH)";
  const Shown shown = ShowTheStandardDialogs();

  // Qt's catalogue for German is in force, and the save dialog's title and buttons
  // use it.
  EXPECT_EQ(shown.fileDialogTitle.toStdString(), "Speichern unter");
  EXPECT_EQ(shown.acceptButton.toStdString(), "S&peichern");
  EXPECT_EQ(shown.rejectButton.toStdString(), "Abbrechen");

  EXPECT_EQ(shown.title.toStdString(), "Zemora Key Request");
  QStringList own = shown.ownTexts;
  own.sort();
  EXPECT_EQ(own, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Company"), QStringLiteral("Name"),
                              QStringLiteral("Save SoftKey Request File"), QStringLiteral("User Information")}));
  EXPECT_EQ(shown.proposedName.toStdString(), "ZEMRequest.qrx");
  EXPECT_TRUE(shown.filter.startsWith(QStringLiteral("ZEM License Request (*.qrx)"))) << shown.filter.toStdString();
  EXPECT_EQ(shown.boxTexts, QStringList{QStringLiteral("Required Data Is Missing.")});
  EXPECT_EQ(shown.boxButtons, QStringList{QStringLiteral("OK")});
}

/// Writes the request of the scripted machine through the dialog, the save dialog
/// answered with path.
void WriteRequest(const std::filesystem::path& path) {
  DesktopRecorder desktop;
  desktop.answers.push_back({true, CString::FromUtf8(path.string())});
  CTalvenorDlg dlg(TestRequestKey());
  theApp.m_pMainWnd = &dlg;
  const INT_PTR result = RunModal(dlg, [&] {
    // Set rather than typed: Qt's test keyboard knows only ASCII.
    Control<QLineEdit>(dlg, IDC_EDIT_NAME)->setText(QString::fromUtf8("Jörg Müller"));
    Control<QLineEdit>(dlg, IDC_EDIT_COMPANY)->setText(QString::fromUtf8("Bäckerei Groß GmbH"));
    Press(Qt::Key_Return);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(desktop.fileDialogs.size(), 1u);
}

/// The system description line with the memory sizes; empty when there is none.
std::string MemoryLine(const MachineTag& tag) {
  for (int i = 0; i < tag.m_astrSystemInfo.GetSize(); ++i) {
    const std::string line = tag.m_astrSystemInfo[i].ToUtf8();
    if (line.find("Physical Memory") != std::string::npos) return line;
  }
  return {};
}

TEST(GermanDesktop, TheRequestHasTheSameBytesAsUnderTheCLocale) {
  StartWindowLayer();
  if (!GermanLocaleInForce()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not available here (LOCPATH)";
  // One scripted machine for both requests, with memory sizes that have decimals.
  FakePlatform machine;
  machine.memory.dwTotalPhys = 4'227'858'432;
  machine.memory.dwAvailPhys = 1'234'567'890;
  machine.version.dwMajorVersion = 6;
  machine.version.dwMinorVersion = 1;
  machine.version.dwBuildNumber = 7601;
  machine.version.dwPlatformId = 2;
  for (int request = 0; request < 2; ++request) {
    machine.adapterAnswers.push_back({ERROR_SUCCESS, 0, {FakePlatform::Adapter(6, {0x00, 0x1b, 0x21, 0x3a, 0x4c, 0x5d})}});
  }
  ScopedPlatform scope(machine);

  TempFolder temp;
  WriteRequest(temp.path() / "german.qrx");
  const std::string german = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  WriteRequest(temp.path() / "c.qrx");
  std::setlocale(LC_ALL, german.c_str());

  const auto germanTag = LoadRequestFile(temp.path() / "german.qrx");
  const auto cTag = LoadRequestFile(temp.path() / "c.qrx");
  ASSERT_TRUE(germanTag && cTag);
  EXPECT_EQ(germanTag->m_strName, u"Jörg Müller");
  EXPECT_EQ(germanTag->m_strCompany, u"Bäckerei Groß GmbH");
  // The one number with decimals in a request is in the memory line: compared on
  // its own, so that a locale's decimal comma shows as what it is.
  const std::string germanMemory = MemoryLine(*germanTag);
  const std::string cMemory = MemoryLine(*cTag);
  EXPECT_EQ(cMemory, "4.23 gigabytes Total Physical Memory, 1.23 gigabytes Avail. Physical Memory");
  EXPECT_EQ(germanMemory, cMemory) << "the memory line's sizes are written with the German decimal comma";
  EXPECT_EQ(germanTag->m_strMacAddress, cTag->m_strMacAddress);
  EXPECT_EQ(germanTag->m_strVolumeSerial, cTag->m_strVolumeSerial);
  EXPECT_EQ(germanTag->m_strProcessor, cTag->m_strProcessor);
  const bool sameBytes = ReadBytes(temp.path() / "german.qrx") == ReadBytes(temp.path() / "c.qrx");
  EXPECT_TRUE(sameBytes) << "the request written on the German desktop differs from the one under the C locale"
                         << (germanMemory != cMemory ? " (in the memory line at least, see above)" : "");
}

}  // namespace
