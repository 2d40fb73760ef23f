#pragma once

// Scoped guards for the process-wide seams tests replace: each puts its value in
// force for one scope and puts back what was there before, also when the scope ends
// by a failed assertion or an exception.

#include <utility>

#include "classlib/file_system.h"
#include "classlib/messagebox.h"
#include "machine/platform.h"

namespace testsupport {

/// Installs value through Install, which gives the value it replaces, and installs
/// that again at the end of the scope. Serves every seam of that shape, such as the
/// window layer's hooks: ScopedSeam<FolderOpener, &SetFolderOpener>.
template <typename Value, Value (*Install)(Value)>
class ScopedSeam {
 public:
  explicit ScopedSeam(Value value) : m_previous(Install(std::move(value))) {}
  ~ScopedSeam() { Install(std::move(m_previous)); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  Value m_previous;
};

/// The file calls every CFile makes; null stands for the real ones.
using ScopedFileSystem = ScopedSeam<FileSystem*, &FileSystem::Install>;

/// What AfxMessageBox does instead of showing a box.
using ScopedMessageBoxHandler = ScopedSeam<MessageBoxHandler, &AfxSetMessageBoxHandler>;

/// Puts a platform in force for one scope; NativePlatform() for the build's own.
class ScopedPlatform : public ScopedSeam<Platform*, &Platform::Install> {
 public:
  explicit ScopedPlatform(Platform& platform) : ScopedSeam(&platform) {}
};

}  // namespace testsupport
