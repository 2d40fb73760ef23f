#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "classlib/cstring.h"

namespace testsupport {

/// A fresh folder /tmp/talvenor-<label>-XXXXXX, removed with everything in it at the
/// end. The place is fixed, not taken from TMPDIR, so that tests of path lengths know
/// how long its name is. Raises std::system_error when it cannot be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& label = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  /// The path of name inside the folder, as the class library takes paths.
  CString Path(const std::string& name) const { return CString::FromUtf8((m_path / name).string()); }
  /// Writes text as the whole of the file at relative, making the folders on the way.
  /// Gives its path.
  std::filesystem::path Write(const std::filesystem::path& relative, const std::string& text) const;
  /// How many entries the folder holds directly.
  std::size_t EntryCount() const;

 private:
  std::filesystem::path m_path;
};

}  // namespace testsupport
