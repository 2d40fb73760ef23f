#pragma once

// The window layer's contact points with the desktop, recorded and scripted, the same
// on both sides; and what a written request is checked against.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "archive/request_key.h"
#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "tests/support/scoped_seams.h"
#include "ui/desktop.h"

namespace testsupport {

/// Scoped guards for the window layer's contact points with the desktop.
using ScopedMessageBoxPresenter = ScopedSeam<MessageBoxPresenter, &SetMessageBoxPresenter>;
using ScopedFileDialogPresenter = ScopedSeam<FileDialogPresenter, &SetFileDialogPresenter>;
using ScopedFolderOpener = ScopedSeam<FolderOpener, &SetFolderOpener>;
using ScopedSocketStartup = ScopedSeam<SocketStartup, &SetSocketStartup>;

/// Records every message box, file dialog and folder opening, and answers file
/// dialogs from the queue of scripted steps first (each may throw), then from the
/// queue of answers (cancel when both are empty). Installs itself for its lifetime.
class DesktopRecorder {
 public:
  DesktopRecorder();
  DesktopRecorder(const DesktopRecorder&) = delete;
  DesktopRecorder& operator=(const DesktopRecorder&) = delete;

  std::vector<MessageBoxRequest> boxes;
  std::vector<FileDialogRequest> fileDialogs;
  std::deque<std::function<FileDialogAnswer()>> steps;
  std::deque<FileDialogAnswer> answers;
  std::vector<CString> openedFolders;
  /// Texts of the boxes in the order shown.
  std::vector<CString> BoxTexts() const;

 private:
  ScopedMessageBoxPresenter m_box;
  ScopedFileDialogPresenter m_file;
  ScopedFolderOpener m_opener;
};

/// The message the request tool shows once it has written path.
CString FinalMessage(const CString& path);

/// The request key setting beside the test program, read once.
const RequestKey& TestRequestKey();

/// Reads a request file and decodes it with the key setting beside the test program;
/// empty when it cannot be read. A record that leaves bytes over is a failure.
std::unique_ptr<MachineTag> LoadRequestFile(const std::filesystem::path& path);

}  // namespace testsupport
