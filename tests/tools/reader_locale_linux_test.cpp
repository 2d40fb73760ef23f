// The reader's description of this machine holds the same bytes whatever locale the
// process runs under: a program that embeds the reader, or a C library that starts in
// the environment's locale, must not turn "4.29" into "4,29".
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/scoped_locale.h"
#include "tools/request_reader.h"

using namespace testsupport;

namespace {

// What `talvenor-read --machine` and `--machine --json` print on the numbered machine.
std::string Describe(bool json) {
  FakePlatform machine = NumberedMachine();
  const ScopedPlatform platform(machine);
  const char* withJson[] = {"talvenor-read", "--machine", "--json"};
  const char* plain[] = {"talvenor-read", "--machine"};
  std::ostringstream out;
  std::ostringstream err;
  const int status = json ? RunReader(3, withJson, out, err) : RunReader(2, plain, out, err);
  EXPECT_EQ(status, 0) << err.str();
  return out.str() + err.str();
}

class MachineUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(MachineUnderLocale, PrintsTheBytesOfTheCLocale) {
  const std::string listing = Describe(false);
  const std::string json = Describe(true);
  ASSERT_NE(listing.find("4.29 gigabytes Total Physical Memory, 1.07 gigabytes Avail. Physical Memory"),
            std::string::npos)
      << listing;
  const ScopedEnvironmentLocale locale(GetParam());
  if (!locale.InForce()) {
    GTEST_SKIP() << "the locale " << GetParam() << " cannot be set here (LOCPATH is "
                 << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "not set") << ")";
  }
  EXPECT_EQ(Describe(false), listing);
  EXPECT_EQ(Describe(true), json);
}

INSTANTIATE_TEST_SUITE_P(Locales, MachineUnderLocale, ::testing::ValuesIn(kTestLocales), LocaleTestName);

}  // namespace
