#include "tests/ui/window_test_support_qt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include "tests/support/expect_record.h"

namespace testsupport {

void StartWindowLayer() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  AfxWinInit(argc, argv);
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

void ExpectThisMachinesItems(const MachineTag& tag) {
  MachineTag wanted;
  MachineTag here;
  here.Collect(wanted);
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), here.m_astrSystemInfo.GetSize());
  ASSERT_EQ(tag.m_astrSystemInfo.GetSize(), 3);
  // What the user typed is the request's own, and so is the memory line.
  here.m_strName = tag.m_strName;
  here.m_strCompany = tag.m_strCompany;
  here.m_astrSystemInfo[0] = tag.m_astrSystemInfo[0];
  EXPECT_EQ(tag.m_nTagWord, 0);
  ExpectSameRecord(tag, here);
  EXPECT_EQ(tag.m_astrSystemInfo[2], tag.m_strProcessor);
}

}  // namespace testsupport
