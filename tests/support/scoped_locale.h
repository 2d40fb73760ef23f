#pragma once

// The process locale as a desktop program's start leaves it: the environment names a
// locale, and setlocale(LC_ALL, "") (which Qt's application object calls) puts it in
// force. For tests of output that must not change with the user's locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

/// Sets LC_ALL and LANG to name and calls setlocale(LC_ALL, ""), as a program started
/// in that environment does; at the end puts back both variables and the locale that
/// was in force.
/// LOCPATH, where set, tells the C library where the compiled locales lie.
class ScopedEnvironmentLocale {
 public:
  explicit ScopedEnvironmentLocale(const std::string& name)
      : m_lcAll(Get("LC_ALL")), m_lang(Get("LANG")), m_before(std::setlocale(LC_ALL, nullptr)) {
    ::setenv("LC_ALL", name.c_str(), 1);
    ::setenv("LANG", name.c_str(), 1);
    m_inForce = std::setlocale(LC_ALL, "") != nullptr;
  }
  ~ScopedEnvironmentLocale() {
    Put("LC_ALL", m_lcAll);
    Put("LANG", m_lang);
    std::setlocale(LC_ALL, m_before.c_str());
  }
  ScopedEnvironmentLocale(const ScopedEnvironmentLocale&) = delete;
  ScopedEnvironmentLocale& operator=(const ScopedEnvironmentLocale&) = delete;

  /// False when the C library has no such locale (not compiled, or LOCPATH unset).
  bool InForce() const { return m_inForce; }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::optional<std::string> m_lcAll;
  std::optional<std::string> m_lang;
  std::string m_before;
  bool m_inForce = false;
};

/// The locales whose numbers differ from the "C" locale's (decimal comma, dotless i,
/// other digits and separators), each with UTF-8, and "C" itself.
inline const char* const kTestLocales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8", "ja_JP.UTF-8"};

/// The name of a test over kTestLocales: "de_DE" for "de_DE.UTF-8".
inline std::string LocaleTestName(const ::testing::TestParamInfo<const char*>& param) {
  const std::string name = param.param;
  return name.substr(0, name.find('.'));
}

}  // namespace testsupport
