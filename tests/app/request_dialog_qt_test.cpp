#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app/resource.h"
#include "app/talvenor_app.h"
#include "app/talvenor_dlg.h"
#include "archive/request_key.h"
#include "classlib/file_system.h"
#include "tests/ui/window_test_support_qt.h"
#include "tests/support/request_dialog_scenarios.h"
#include "tests/support/scoped_seams.h"
#include "ui/dialog_units.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class RequestDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartWindowLayer(); }

  /// Runs a request dialog as the main window, as the application does.
  INT_PTR Run(CTalvenorDlg& dlg, const std::function<void()>& script) {
    theApp.m_pMainWnd = &dlg;
    return RunModal(dlg, script);
  }
  /// Types the two fields from the Name field on; the focus ends in the Company field.
  static void Fill(const char* name, const char* company) {
    Type(name);
    Press(Qt::Key_Tab);
    Type(company);
  }
  bool IsOpen(CTalvenorDlg& dlg) const { return dlg.GetSafeHwnd() && dlg.GetSafeHwnd()->isVisible(); }

  DesktopRecorder desktop;
  TempFolder temp;
};

TEST_F(RequestDialog, OpensAsTheTemplateDescribes) {
  CTalvenorDlg dlg(TestRequestKey());
  const INT_PTR result = Run(dlg, [&] {
    QWidget* w = dlg.GetSafeHwnd();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zemora Key Request"));
    EXPECT_EQ(w->windowType(), Qt::Window);  // a window of its own, with its own taskbar entry
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->font().pointSize(), 8);

    auto* name = Control<QLineEdit>(dlg, IDC_EDIT_NAME);
    auto* company = Control<QLineEdit>(dlg, IDC_EDIT_COMPANY);
    auto* save = Control<QPushButton>(dlg, IDOK);
    auto* cancel = Control<QPushButton>(dlg, IDCANCEL);
    ASSERT_TRUE(name && company && save && cancel);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(company->text().isEmpty());
    EXPECT_EQ(Focused(), name);
    EXPECT_TRUE(save->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    EXPECT_EQ(save->text(), QStringLiteral("Save SoftKey Request File"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w->findChild<QLabel*>("static_4")->text(), QStringLiteral("Name"));
    EXPECT_EQ(w->findChild<QLabel*>("static_5")->text(), QStringLiteral("Company"));
    EXPECT_EQ(w->findChild<QGroupBox*>("static_6")->title(), QStringLiteral("User Information"));

    // Dialog units follow the font: a quarter of the average width, an eighth of the height.
    const QFontMetrics metrics(w->font());
    const DialogBaseUnits base = BaseUnitsFromFont(
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")), metrics.height());
    EXPECT_EQ(w->size(), QSize(DialogXToPixels(276, base), DialogYToPixels(92, base)));
    EXPECT_EQ(company->geometry(), QRect(DialogXToPixels(78, base), DialogYToPixels(37, base),
                                         DialogXToPixels(181, base), DialogYToPixels(14, base)));

    // The group box lies beneath the fields it frames, so clicks reach them.
    for (QWidget* control : {static_cast<QWidget*>(name), static_cast<QWidget*>(company)}) {
      EXPECT_EQ(w->childAt(control->geometry().center()), control);
    }

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect g = w->geometry();
    EXPECT_LE(std::abs((g.left() - screen.left()) - (screen.right() - g.right())), 1);
    EXPECT_LE(std::abs((g.top() - screen.top()) - (screen.bottom() - g.bottom())), 1);
    Press(Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_TRUE(desktop.fileDialogs.empty());
}

TEST_F(RequestDialog, TabVisitsFieldsAndButtonsInTemplateOrder) {
  CTalvenorDlg dlg(TestRequestKey());
  Run(dlg, [&] {
    const int forward[] = {IDC_EDIT_COMPANY, IDOK, IDCANCEL, IDC_EDIT_NAME, IDC_EDIT_COMPANY};
    for (int id : forward) {
      Press(Qt::Key_Tab);
      EXPECT_EQ(Focused(), dlg.GetDlgItem(id)) << "expected control " << id;
    }
    const int backward[] = {IDC_EDIT_NAME, IDCANCEL, IDOK};
    for (int id : backward) {
      Press(Qt::Key_Backtab);
      EXPECT_EQ(Focused(), dlg.GetDlgItem(id)) << "expected control " << id;
    }
    Press(Qt::Key_Escape);
  });
  EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(RequestDialog, CancelEscAndCloseBoxEndWithoutFileOrMessage) {
  const std::function<void(CTalvenorDlg&)> ways[] = {
      [](CTalvenorDlg&) { Press(Qt::Key_Escape); },
      [](CTalvenorDlg&) {
        Press(Qt::Key_Tab);
        Press(Qt::Key_Tab);  // save button, then Cancel
        Press(Qt::Key_Space);
      },
      [](CTalvenorDlg& dlg) { dlg.GetSafeHwnd()->close(); },
  };
  int way = 0;
  for (const auto& end : ways) {
    SCOPED_TRACE("way " + std::to_string(way++));
    CTalvenorDlg dlg(TestRequestKey());
    const INT_PTR result = Run(dlg, [&] {
      Fill("Ann", "Acme");
      end(dlg);
    });
    EXPECT_EQ(result, IDCANCEL);
  }
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_TRUE(desktop.fileDialogs.empty());
}

TEST_F(RequestDialog, AMissingFieldShowsOneBoxAndNoSaveDialog) {
  for (const MissingFieldCase& c : kMissingFieldCases) {
    const std::string name = CString(c.name).ToUtf8();
    const std::string company = CString(c.company).ToUtf8();
    SCOPED_TRACE("name '" + name + "' company '" + company + "'");
    DesktopRecorder local;
    CTalvenorDlg dlg(TestRequestKey());
    const INT_PTR result = Run(dlg, [&] {
      Fill(name.c_str(), company.c_str());
      Press(Qt::Key_Return);
      EXPECT_TRUE(IsOpen(dlg));
      Press(Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(local.boxes.size(), 1u);
    const MessageBoxRequest& box = local.boxes[0];
    EXPECT_EQ(box.text, kMissingFieldBox.text);
    EXPECT_EQ(box.type, kMissingFieldBox.type);
    EXPECT_EQ(box.icon, kMissingFieldBox.icon);
    EXPECT_EQ(box.caption, u"app_tests");
    EXPECT_EQ(box.owner, &dlg);
    EXPECT_TRUE(local.fileDialogs.empty());
  }
}

TEST_F(RequestDialog, CancelledSaveDialogLeavesTheDialogOpenAndAsksAgain) {
  CTalvenorDlg dlg(TestRequestKey());
  Run(dlg, [&] {
    Fill(" ", " ");  // blanks count as typed
    Press(Qt::Key_Return);
    EXPECT_EQ(desktop.fileDialogs.size(), 1u);
    EXPECT_TRUE(IsOpen(dlg));
    EXPECT_EQ(Control<QLineEdit>(dlg, IDC_EDIT_NAME)->text(), QStringLiteral(" "));
    EXPECT_EQ(Control<QLineEdit>(dlg, IDC_EDIT_COMPANY)->text(), QStringLiteral(" "));
    Press(Qt::Key_Return);
    EXPECT_EQ(desktop.fileDialogs.size(), 2u);
    Press(Qt::Key_Escape);
  });
  EXPECT_TRUE(desktop.boxes.empty());
  ASSERT_FALSE(desktop.fileDialogs.empty());
  const FileDialogRequest& asked = desktop.fileDialogs[0];
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.initialFolder, FromQString(QDir::homePath()));  // "C:\" has no meaning here
  EXPECT_EQ(asked.fileName, u"ZEMRequest.qrx");
  EXPECT_EQ(asked.defaultExtension, u"qrx");
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(asked.filters[0].description, u"ZEM License Request (*.qrx)");
  EXPECT_EQ(asked.filters[0].patterns, u"*.qrx");
  EXPECT_EQ(asked.filters[1].description, u"All Files (*.*)");
  EXPECT_EQ(asked.filters[1].patterns, u"*.*");
  EXPECT_EQ(asked.selectedFilter, 0);
  EXPECT_FALSE(asked.confirmOverwrite);
  EXPECT_EQ(asked.owner, &dlg);
}

TEST_F(RequestDialog, EnterFromEitherFieldWritesTheRequest) {
  for (const bool fromName : {false, true}) {
    SCOPED_TRACE(fromName ? "Enter in the Name field" : "Enter in the Company field");
    DesktopRecorder local;
    TempFolder folder;
    const CString path = folder.Path("ZEMRequest.qrx");
    local.answers.push_back({true, path});
    CTalvenorDlg dlg(TestRequestKey());
    const INT_PTR result = Run(dlg, [&] {
      Fill("Ann Example", "Acme Ltd");
      if (fromName) Press(Qt::Key_Backtab);
      EXPECT_EQ(Focused(), dlg.GetDlgItem(fromName ? IDC_EDIT_NAME : IDC_EDIT_COMPANY));
      Press(Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(local.fileDialogs.size(), 1u);
    ASSERT_EQ(local.openedFolders.size(), 1u);
    EXPECT_EQ(local.openedFolders[0], CString::FromUtf8(folder.path().string() + "/"));
    ASSERT_EQ(local.boxes.size(), 1u);
    EXPECT_EQ(local.boxes[0].text, FinalMessage(path));
    EXPECT_EQ(local.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(local.boxes[0].owner, &dlg);

    const auto tag = LoadRequestFile(folder.path() / "ZEMRequest.qrx");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->m_strName, u"Ann Example");
    EXPECT_EQ(tag->m_strCompany, u"Acme Ltd");
    ExpectThisMachinesItems(*tag);
  }
}

TEST_F(RequestDialog, AFileThatCannotBeOpenedShowsTwoBoxesInOrder) {
  std::ofstream(temp.path() / "plain.txt") << "a file, not a folder";
  const CString paths[] = {temp.Path("missing/ZEMRequest.qrx"), temp.Path("plain.txt/ZEMRequest.qrx")};
  for (const CString& path : paths) {
    SCOPED_TRACE(path.ToUtf8());
    DesktopRecorder local;
    local.answers.push_back({true, path});
    CTalvenorDlg dlg(TestRequestKey());
    Run(dlg, [&] {
      Fill("Ann", "Acme");
      Press(Qt::Key_Return);
      EXPECT_TRUE(IsOpen(dlg));
      Press(Qt::Key_Escape);
    });
    const std::vector<CString> expected = {kOpenFailureBoxes[0].text, kOpenFailureBoxes[1].text};
    EXPECT_EQ(local.BoxTexts(), expected);
    ASSERT_EQ(local.boxes.size(), 2u);
    EXPECT_EQ(local.boxes[0].type, kOpenFailureBoxes[0].type);
    EXPECT_EQ(local.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(local.boxes[1].type, kOpenFailureBoxes[1].type);
    EXPECT_TRUE(local.openedFolders.empty());
  }
  EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

// Makes every write fail, each run in a chosen way.
struct FailingWrites : FileSystem {
  std::function<Result<std::uint32_t>()> fail;
  Result<std::uint32_t> Write(FileHandle, const void*, std::uint32_t) override { return fail(); }
};

TEST_F(RequestDialog, AnExceptionFromTheWriteIsReportedAndTheDialogStaysOpen) {
  const CString path = temp.Path("ZEMRequest.qrx");
  struct Case {
    const char* what;
    std::function<Result<std::uint32_t>()> fail;
    CString text;
    MessageBoxIcon icon;
    bool applicationModal;
  };
  // The write's own failure on this side, then the exceptions both sides report alike.
  std::vector<Case> cases = {
      {"disk full", []() -> Result<std::uint32_t> { return Fail(SystemError{file_error::kDiskFull}); },
       u"Disk full while accessing " + path + u".", MessageBoxIcon::Critical, false},
  };
  for (const EscapingExceptionCase& shared : EscapingExceptionCases()) {
    cases.push_back({shared.what, [raise = shared.raise]() -> Result<std::uint32_t> { raise(); return 0u; }, shared.text,
                     shared.icon, shared.applicationModal});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopRecorder local;
    local.answers.push_back({true, path});
    FailingWrites ops;
    ops.fail = c.fail;
    CTalvenorDlg dlg(TestRequestKey());
    Run(dlg, [&] {
      Fill("Ann", "Acme");
      {
        const testsupport::ScopedFileSystem failing(&ops);
        Press(Qt::Key_Return);
      }
      EXPECT_TRUE(IsOpen(dlg));
      Press(Qt::Key_Escape);
    });
    ASSERT_EQ(local.boxes.size(), 1u);
    EXPECT_EQ(local.boxes[0].text, c.text);
    EXPECT_EQ(local.boxes[0].icon, c.icon);
    EXPECT_EQ(local.boxes[0].applicationModal, c.applicationModal);
    EXPECT_EQ(local.boxes[0].owner, &dlg);
    EXPECT_TRUE(local.openedFolders.empty());
    EXPECT_FALSE(fs::exists(temp.path() / "ZEMRequest.qrx"));
  }
}

// The key is read once at start-up: a missing or broken setting gives one message
// naming the file and what is wrong, and the dialog never opens.
TEST_F(RequestDialog, AKeySettingProblemAtStartUpEndsTheProgramBeforeTheDialog) {
  for (const KeySettingProblem& c : MakeKeySettingProblems(temp.path())) {
    bool anyWindowShown = false;
    std::vector<MessageBoxRequest> boxes;
    {
      const ScopedMessageBoxPresenter recorder([&](const MessageBoxRequest& box) {
        for (QWidget* top : QApplication::topLevelWidgets()) anyWindowShown = anyWindowShown || top->isVisible();
        boxes.push_back(box);
        return IDOK;
      });
      theApp.m_requestKeyPath = c.key;
      EXPECT_EQ(theApp.InitInstance(), FALSE);
      theApp.m_requestKeyPath.clear();
    }
    // AfxWinMain gives the program's status from ExitInstance.
    EXPECT_EQ(theApp.ExitInstance(), 1) << c.key;
    ASSERT_EQ(boxes.size(), 1u) << c.key;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].icon, kKeySettingProblemIcon);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_FALSE(anyWindowShown) << c.key;
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  }
}

TEST_F(RequestDialog, SetsTheSameIconBigAndSmall) {
  CTalvenorDlg dlg(TestRequestKey());
  ASSERT_NE(dlg.m_hIcon, nullptr);
  EXPECT_EQ(dlg.m_hIcon->big.size(), QSize(32, 32));
  EXPECT_EQ(dlg.m_hIcon->small.size(), QSize(16, 16));
  EXPECT_LE(dlg.m_hIcon->big.colorCount(), 16);
  EXPECT_LE(dlg.m_hIcon->small.colorCount(), 16);
  Run(dlg, [&] {
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.m_hIcon);
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIcon);
    EXPECT_FALSE(dlg.GetSafeHwnd()->windowIcon().isNull());
    EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg.m_hIcon));
    Press(Qt::Key_Escape);
  });
}

// A request dialog that believes itself minimised to a client area of 0 by 0.
class MinimisedDlg : public CTalvenorDlg {
 public:
  MinimisedDlg() : CTalvenorDlg(TestRequestKey()) {}
  BOOL IsIconic() const override { return TRUE; }
  void GetClientRect(RECT* rect) const override { *rect = RECT{0, 0, 0, 0}; }
};

TEST_F(RequestDialog, MinimisedPaintDrawsTheIconCentredOnTheClientArea) {
  MinimisedDlg dlg;
  ASSERT_NE(dlg.m_hIcon, nullptr);
  const QImage icon = dlg.m_hIcon->big.convertToFormat(QImage::Format_ARGB32);
  Run(dlg, [&] {
    const QImage shot = dlg.GetSafeHwnd()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // (0 - 32 + 1) / 2 truncates to -15: the window's pixel 0,0 shows the icon's pixel 15,15.
    int compared = 0;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const QRgb expected = icon.pixel(x + 15, y + 15);
        if (qAlpha(expected) != 255) continue;
        EXPECT_EQ(shot.pixel(x, y), expected) << "at " << x << "," << y;
        ++compared;
      }
    }
    EXPECT_GT(compared, 50);
    EXPECT_EQ(shot.pixelColor(20, 2), dlg.GetSafeHwnd()->palette().window().color());  // right of the icon
    Press(Qt::Key_Escape);
  });
}

// The application object.

TEST_F(RequestDialog, WithoutSocketsOnlyTheSocketsMessageIsShown) {
  bool anyWindowShown = false;
  desktop.boxes.clear();
  {
    const ScopedSocketStartup noSockets([] { return false; });
    const ScopedMessageBoxPresenter recorder([&](const MessageBoxRequest& box) {
      for (QWidget* top : QApplication::topLevelWidgets()) anyWindowShown = anyWindowShown || top->isVisible();
      desktop.boxes.push_back(box);
      return IDOK;
    });
    EXPECT_EQ(theApp.InitInstance(), FALSE);
  }

  EXPECT_EQ(theApp.ExitInstance(), 1);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, u"Could not initialize Sockets!\nCheck network configuration.");
  EXPECT_EQ(desktop.boxes[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(desktop.boxes[0].caption, u"app_tests");
  EXPECT_EQ(desktop.boxes[0].owner, nullptr);
  EXPECT_FALSE(anyWindowShown);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

TEST_F(RequestDialog, InitInstanceRunsTheDialogAsMainWindow) {
  QWidget* seen = nullptr;
  WhenReady([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!dynamic_cast<DialogWidget*>(top) || !top->isVisible()) continue;
      if (!top->isActiveWindow()) {
        top->activateWindow();
        return false;
      }
      seen = top;
      EXPECT_NE(AfxGetMainWnd(), nullptr);
      EXPECT_EQ(AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr, top);
      Press(Qt::Key_Return);  // both fields empty
      Press(Qt::Key_Escape);
      return true;
    }
    return false;
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the request dialog was still open";
    if (CWnd* main = AfxGetMainWnd()) static_cast<CDialog*>(main)->EndDialog(-2);
  });
  watchdog.start(20000);
  theApp.m_nExitCode = 1;  // as a start-up that failed before left it
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  EXPECT_EQ(theApp.ExitInstance(), 0);  // cancelled: no failure
  EXPECT_NE(seen, nullptr);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, u"Required Data Is Missing.");
  EXPECT_NE(desktop.boxes[0].owner, nullptr);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

}  // namespace
