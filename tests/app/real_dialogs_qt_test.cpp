// Whole requests through Qt's real file dialog and message boxes, typed into as a
// user would; only the file manager is recorded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/talvenor_app.h"
#include "app/talvenor_dlg.h"
#include "tests/ui/window_test_support_qt.h"

using namespace testsupport;

namespace {

template <typename T>
T* VisibleTopLevel() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(top); found && found->isVisible()) return found;
  }
  return nullptr;
}

/// Sets an environment variable for its lifetime.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvironmentScope() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

/// What a user saw while making one request.
struct Seen {
  INT_PTR result = 0;
  std::vector<QString> boxTexts;
  std::vector<QString> boxTitles;
  std::vector<QMessageBox::Icon> boxIcons;
  std::vector<bool> boxesOwned;
  bool fileDialogSeen = false;
  std::vector<CString> openedFolders;
};

/// Runs the request dialog and, as a user: presses Enter with the company missing,
/// dismisses the box, types the company, presses Enter, types folder into the save
/// dialog's name field and Enter to go there, then fileName and Enter (or, with
/// wholePath, types folder and fileName as one path and Enter), and dismisses
/// whatever box follows with Enter.
Seen RequestThroughRealDialogs(const std::filesystem::path& folder, const char* fileName, bool wholePath = false) {
  Seen seen;
  const ScopedFolderOpener opener([&](const CString& path) {
    seen.openedFolders.push_back(path);
    return true;
  });
  CTalvenorDlg dlg(TestRequestKey());
  theApp.m_pMainWnd = &dlg;
  auto dismissBoxes = [&] {
    WhenReady([&] {
      auto* box = VisibleTopLevel<QMessageBox>();
      if (!box) return false;
      seen.boxTexts.push_back(box->text());
      seen.boxTitles.push_back(box->windowTitle());
      seen.boxIcons.push_back(box->icon());
      seen.boxesOwned.push_back(box->parentWidget() == dlg.GetSafeHwnd());
      QTest::keyClick(box, Qt::Key_Return);
      return true;
    });
  };
  seen.result = RunModal(dlg, [&] {
    dismissBoxes();
    Type("Ann Example");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Activate(dlg.GetSafeHwnd()));
    EXPECT_EQ(Focused(), dlg.GetDlgItem(IDC_EDIT_NAME));

    WhenReady([&] {
      auto* files = VisibleTopLevel<QFileDialog>();
      if (!files) return false;
      seen.fileDialogSeen = true;
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      EXPECT_NE(name, nullptr);
      if (!name) return true;
      EXPECT_EQ(name->text(), QStringLiteral("ZEMRequest.qrx"));
      EXPECT_EQ(files->windowTitle(), QStringLiteral("Save As"));
      EXPECT_EQ(files->directory().absolutePath(), QDir::homePath());
      EXPECT_TRUE(files->selectedNameFilter().startsWith(QStringLiteral("ZEM License Request (*.qrx)")));
      EXPECT_EQ(files->parentWidget(), dlg.GetSafeHwnd());
      name->setFocus();
      if (wholePath) {
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString((folder / fileName).string()));
        dismissBoxes();
        for (int i = 0; i < 50 && files->isVisible(); ++i) {
          QTest::keyClick(files, Qt::Key_Return);
          if (files->isVisible()) QTest::qWait(100);
        }
        EXPECT_FALSE(files->isVisible());
        return true;
      }
      name->selectAll();
      QTest::keyClicks(name, QString::fromStdString(folder.string() + "/"));
      // Enter takes effect once the dialog has looked the typed path up, as a user
      // who presses it again would see.
      const QString target = QString::fromStdString(folder.string());
      for (int i = 0; i < 50 && files->directory().absolutePath() != target; ++i) {
        QTest::keyClick(files, Qt::Key_Return);
        static_cast<void>(QTest::qWaitFor([&] { return files->directory().absolutePath() == target; }, 100));
      }
      if (files->directory().absolutePath() != target) {
        ADD_FAILURE() << "the save dialog did not go to " << folder;
        files->reject();  // never write anywhere else
        return true;
      }
      name->selectAll();
      QTest::keyClicks(name, QString::fromUtf8(fileName));
      dismissBoxes();
      for (int i = 0; i < 50 && files->isVisible(); ++i) {
        QTest::keyClick(files, Qt::Key_Return);
        if (files->isVisible()) QTest::qWait(100);
      }
      EXPECT_FALSE(files->isVisible());
      return true;
    });
    Press(Qt::Key_Tab);
    Type("Acme Ltd");
    Press(Qt::Key_Return);
  });
  return seen;
}

void ExpectSuccess(const Seen& seen, const std::filesystem::path& folder, const std::string& writtenName) {
  EXPECT_EQ(seen.result, IDOK);
  EXPECT_TRUE(seen.fileDialogSeen);
  ASSERT_EQ(seen.boxTexts.size(), 2u);
  EXPECT_EQ(seen.boxTexts[0], QStringLiteral("Required Data Is Missing."));
  const QString written = QString::fromStdString((folder / writtenName).string());
  EXPECT_EQ(seen.boxTexts[1], QStringLiteral("License file: ") + written +
                                  QStringLiteral(" written.\n\nE-mail this file to ZEM to obtain a SoftKey.\n\nWhen you "
                                                 "receive the key, double-click the file and QZ will install it."));
  for (size_t i = 0; i < seen.boxTexts.size(); ++i) {
    EXPECT_EQ(seen.boxTitles[i], QStringLiteral("app_tests"));
    EXPECT_EQ(seen.boxIcons[i], QMessageBox::Warning);
    EXPECT_TRUE(seen.boxesOwned[i]);
  }
  ASSERT_EQ(seen.openedFolders.size(), 1u);
  EXPECT_EQ(seen.openedFolders[0], CString::FromUtf8(folder.string() + "/"));

  const auto tag = LoadRequestFile(folder / writtenName);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->m_strName, u"Ann Example");
  EXPECT_EQ(tag->m_strCompany, u"Acme Ltd");
  ExpectThisMachinesItems(*tag);
}

TEST(RealDialogs, ANameTypedWithoutExtensionGetsQrx) {
  StartWindowLayer();
  TempFolder temp;
  const Seen seen = RequestThroughRealDialogs(temp.path(), "newrequest");
  ExpectSuccess(seen, temp.path(), "newrequest.qrx");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "newrequest"));
}

TEST(RealDialogs, AnExistingFileIsReplacedWithoutAQuestion) {
  StartWindowLayer();
  TempFolder temp;
  std::ofstream(temp.path() / "old.qrx") << "old contents";
  const Seen seen = RequestThroughRealDialogs(temp.path(), "old.qrx");
  ExpectSuccess(seen, temp.path(), "old.qrx");
}

TEST(RealDialogs, ARequestLeavesNothingBehindButTheRequestFile) {
  // A home and configuration folder of the test's own, set before the window layer
  // starts (each test runs in a process of its own), so that anything the tool keeps
  // between runs would show there.
  TempFolder home;
  TempFolder target;
  const std::filesystem::path config = home.path() / "config";
  EnvironmentScope homeScope("HOME", home.path().string());
  EnvironmentScope configScope("XDG_CONFIG_HOME", config.string());
  StartWindowLayer();
  const Seen seen = RequestThroughRealDialogs(target.path(), "r");
  ExpectSuccess(seen, target.path(), "r.qrx");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.path()), {}), 1);
}

TEST(RealDialogs, ATypedPathIsWrittenExactlyWhereItSays) {
  // Names that Qt's dialog could read as something else: double quotes (its mark for
  // a list of names), blanks at the ends, a leading '-'. Home is a folder of the
  // test's own, where a file written in the wrong place would show.
  TempFolder home;
  EnvironmentScope homeScope("HOME", home.path().string());
  StartWindowLayer();
  struct Case {
    const char* folder;  // below the temporary folder, made first
    const char* typed;   // the name typed after the folder
    const char* written;
  } const cases[] = {
      {"q'u\"o", "r.qrx", "r.qrx"},
      {"", "a \"b\" c.qrx", "a \"b\" c.qrx"},
      {"", "q\"r", "q\"r.qrx"},
      {"", " blanks at both ends.qrx ", " blanks at both ends.qrx "},
      {"", "-r.qrx", "-r.qrx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempFolder temp;
    const std::filesystem::path folder = *c.folder ? temp.path() / c.folder : temp.path();
    std::filesystem::create_directories(folder);
    const Seen seen = RequestThroughRealDialogs(folder, c.typed, true);
    ExpectSuccess(seen, folder, c.written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::vector<std::string> elsewhere;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      elsewhere.push_back(entry.path());
    }
    EXPECT_EQ(elsewhere, std::vector<std::string>{});
  }
}

}  // namespace
