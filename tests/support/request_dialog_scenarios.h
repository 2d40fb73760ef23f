#pragma once

// The request dialog's scenarios that both window layers must pass alike, written
// once: the Qt side's tests (tests/app/request_dialog_qt_test.cpp) and the Win32
// side's (tests/app/request_dialog_win32_test.cpp) each run every row through their
// own way of typing, pressing and failing.

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/exceptions.h"
#include "classlib/messagebox.h"
#include "ui/desktop.h"

namespace testsupport {

/// One message box as the dialog must show it.
struct ExpectedBox {
  const char16_t* text;
  UINT type;
  MessageBoxIcon icon;
};

/// A field left empty: one box, no save dialog, the dialog still open.
struct MissingFieldCase {
  const char16_t* name;
  const char16_t* company;
};
inline constexpr MissingFieldCase kMissingFieldCases[] = {{u"Ann", u""}, {u"", u"Acme"}, {u"", u""}};
// The exclamation icon added to a plain OK box.
inline constexpr ExpectedBox kMissingFieldBox = {u"Required Data Is Missing.", MB_OK, MessageBoxIcon::Warning};

/// A target that cannot be opened: these two boxes (text and type asked for) in this
/// order, nothing written.
struct ExpectedBoxText {
  const char16_t* text;
  UINT type;
};
inline constexpr ExpectedBoxText kOpenFailureBoxes[] = {
    {u"Could not open file.", MB_OK | MB_ICONWARNING},
    {u"Error writing SoftKey request file.", MB_OK},
};

/// An exception that has no description of its own.
class SilentException : public CException {
 public:
  bool GetErrorMessage(CString&) const override { return false; }
};

/// An exception escaping the save command: reported in one box, the dialog stays
/// open. Each side raises it from where its save command can fail, and adds the
/// file error it can cause there.
struct EscapingExceptionCase {
  const char* what;
  std::function<void()> raise;
  const char16_t* text;
  MessageBoxIcon icon;
  bool applicationModal;
};
inline const std::vector<EscapingExceptionCase>& EscapingExceptionCases() {
  static const std::vector<EscapingExceptionCase> cases = {
      {"out of memory", [] { throw CMemoryException(); }, u"Out of memory.", MessageBoxIcon::Warning, true},
      {"no description", [] { throw SilentException(); }, u"Internal application error.", MessageBoxIcon::Critical,
       false},
      {"not a library exception", [] { throw std::logic_error("x"); }, u"Internal application error.",
       MessageBoxIcon::Critical, false},
  };
  return cases;
}

/// A request key setting that stops the start-up before the dialog: one message
/// naming the file and what is wrong. Made in folder.
struct KeySettingProblem {
  std::filesystem::path key;
  CString text;
};
inline std::vector<KeySettingProblem> MakeKeySettingProblems(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "folder.key");
  std::ofstream(folder / "short.key") << "00 01 02\n";
  auto named = [&](const char* file, const std::string& what) {
    return KeySettingProblem{folder / file, CString::FromUtf8("Request key setting " + (folder / file).string() + what)};
  };
  return {
      named("none.key", " is missing."),
      named("folder.key", " is a folder, not a file."),
      named("short.key", " holds 3 bytes where 394 are needed."),
  };
}
/// The icon of the start-up's message, which has no owner.
inline constexpr MessageBoxIcon kKeySettingProblemIcon = MessageBoxIcon::Critical;

}  // namespace testsupport
