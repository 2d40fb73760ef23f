#include "tests/app/app_test_support.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"

namespace testsupport {

void StartWindowLayer() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  AfxWinInit(argc, argv);
}

DesktopRecorder::DesktopRecorder() {
  m_previousBox = SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
    boxes.push_back(request);
    return IDOK;
  });
  m_previousFile = SetFileDialogPresenter([this](const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (answers.empty()) return FileDialogAnswer{};
    FileDialogAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  });
  m_previousOpener = SetFolderOpener([this](const CString& path) {
    openedFolders.push_back(path);
    return true;
  });
}

DesktopRecorder::~DesktopRecorder() {
  SetMessageBoxPresenter(std::move(m_previousBox));
  SetFileDialogPresenter(std::move(m_previousFile));
  SetFolderOpener(std::move(m_previousOpener));
}

std::vector<CString> DesktopRecorder::BoxTexts() const {
  std::vector<CString> texts;
  for (const MessageBoxRequest& box : boxes) texts.push_back(box.text);
  return texts;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/talvenor-app-XXXXXX";
  if (::mkdtemp(pattern)) m_path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

INT_PTR RunModal(CDialog& dialog, const std::function<void()>& script, int timeoutMs) {
  // The script starts once the dialog is shown and has the keyboard.
  WhenReady([&dialog, script] {
    QWidget* window = dialog.GetSafeHwnd();
    if (!window || !window->isVisible()) return false;
    if (!window->isActiveWindow()) {
      window->activateWindow();
      return false;
    }
    script();
    return true;
  });
  bool timedOut = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timedOut = true;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top != dialog.GetSafeHwnd() && top->isVisible()) {
        if (auto* modal = qobject_cast<QDialog*>(top)) modal->reject();
      }
    }
    dialog.EndDialog(-2);
  });
  watchdog.start(timeoutMs);
  const INT_PTR result = dialog.DoModal();
  EXPECT_FALSE(timedOut) << "the dialog was still open after " << timeoutMs << " ms";
  return result;
}

void WhenReady(std::function<bool()> check) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    if (check()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

bool Activate(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitFor([window] { return window->isActiveWindow(); }, 5000);
}

QWidget* Focused() { return QApplication::focusWidget(); }

void Type(const char* text) {
  QWidget* target = Focused();
  if (!target) {
    ADD_FAILURE() << "no widget has the focus";
    return;
  }
  QTest::keyClicks(target, QString::fromUtf8(text));
}

void Press(Qt::Key key) {
  QWidget* target = Focused();
  if (!target) {
    ADD_FAILURE() << "no widget has the focus";
    return;
  }
  QTest::keyClick(target, key);
}

const RequestKey& TestRequestKey() {
  static const RequestKey key = RequestKey::Load(DefaultRequestKeyPath());
  return key;
}

std::unique_ptr<MachineTag> DecodeRequest(const std::filesystem::path& path) {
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

void ExpectThisMachinesItems(const MachineTag& tag) {
  MachineTag wanted;
  MachineTag here;
  here.Collect(wanted);
  EXPECT_EQ(tag.m_nTagWord, 0);
  EXPECT_EQ(tag.m_bCpuSerial, here.m_bCpuSerial);
  EXPECT_EQ(tag.m_strCpuSerial, here.m_strCpuSerial);
  EXPECT_EQ(tag.m_bSystemInfo, here.m_bSystemInfo);
  EXPECT_EQ(tag.m_strProcessor, here.m_strProcessor);
  EXPECT_EQ(tag.m_bMacAddress, here.m_bMacAddress);
  EXPECT_EQ(tag.m_strMacAddress, here.m_strMacAddress);
  EXPECT_EQ(tag.m_bVolumeSerial, here.m_bVolumeSerial);
  EXPECT_EQ(tag.m_strVolumeSerial, here.m_strVolumeSerial);
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), here.m_astrSystemInfo.GetSize());
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 3);
  EXPECT_EQ(tag.m_astrSystemInfo[1], here.m_astrSystemInfo[1]);
  EXPECT_EQ(tag.m_astrSystemInfo[2], here.m_astrSystemInfo[2]);
  EXPECT_EQ(tag.m_astrSystemInfo[2], tag.m_strProcessor);
}

}  // namespace testsupport

// The font configuration library keeps a cache it never frees; the leak checker
// should look at this program's own allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
