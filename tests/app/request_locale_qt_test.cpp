// A request made through the dialog holds the same bytes whatever locale the desktop
// gives the program: Qt's application object puts the environment's locale in force
// (setlocale(LC_ALL, "")), and no number of a request may take its decimal comma,
// digits or case rules.
#include <gtest/gtest.h>

#include <QLineEdit>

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
#include "tests/support/scoped_locale.h"

using namespace testsupport;

namespace {

std::vector<char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RequestUnderLocale : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { StartWindowLayer(); }

  /// Writes a request through the dialog as a user does, on the numbered machine, and
  /// gives the file's bytes.
  std::vector<char> WriteRequest(const std::string& file) {
    FakePlatform machine = NumberedMachine();
    const ScopedPlatform platform(machine);
    DesktopRecorder desktop;
    const CString path = temp.Path(file);
    desktop.answers.push_back({true, path});
    CTalvenorDlg dlg(TestRequestKey());
    theApp.m_pMainWnd = &dlg;
    const INT_PTR result = RunModal(dlg, [] {
      Type("Iris Ince");
      Press(Qt::Key_Tab);
      Type("Izmir Ltd");
      Press(Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    return ReadBytes(temp.path() / file);
  }

  TempFolder temp;
};

TEST_P(RequestUnderLocale, HoldsTheBytesOfTheCLocale) {
  const std::vector<char> inC = WriteRequest("c.qrx");
  ASSERT_FALSE(inC.empty());
  std::vector<char> underLocale;
  {
    const ScopedEnvironmentLocale locale(GetParam());
    if (!locale.InForce()) {
      GTEST_SKIP() << "the locale " << GetParam() << " cannot be set here (LOCPATH is "
                   << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "not set") << ")";
    }
    underLocale = WriteRequest("local.qrx");
  }
  EXPECT_EQ(underLocale, inC);

  const auto tag = LoadRequestFile(temp.path() / "local.qrx");
  ASSERT_TRUE(tag);
  ASSERT_EQ(tag->m_astrSystemInfo.GetSize(), 3);
  EXPECT_EQ(tag->m_astrSystemInfo[0], u"4.29 gigabytes Total Physical Memory, 1.07 gigabytes Avail. Physical Memory");
  EXPECT_EQ(tag->m_astrSystemInfo[1], u"Windows NT/2000, v6.1.7601 Service Pack 1");
  EXPECT_EQ(tag->m_astrSystemInfo[2], u"Original OEM Processor, P6 Family, Model 8, Stepping 6");
  EXPECT_EQ(tag->m_strName, u"Iris Ince");
  EXPECT_EQ(tag->m_strCompany, u"Izmir Ltd");
}

INSTANTIATE_TEST_SUITE_P(Locales, RequestUnderLocale, ::testing::ValuesIn(kTestLocales), LocaleTestName);

}  // namespace
