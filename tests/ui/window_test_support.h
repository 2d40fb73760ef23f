#pragma once

#include "archive/request_key.h"
#include "tests/support/scoped_seams.h"

// What the window tests share: the window layer started once, the desktop seams
// recorded and scripted, a temporary folder (the shared one), and a modal run with a
// time limit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "tests/support/temp_folder.h"
#include "ui/afxwin.h"
#include "ui/dialog_widget.h"
#include "ui/icon_image.h"
#include "ui/qt_text.h"
#include "ui/ui_hooks.h"

namespace testsupport {

/// Starts the window layer for the test program (once).
void StartWindowLayer();

/// Scoped guards for the window layer's contact points with the desktop.
using ScopedMessageBoxPresenter = ScopedSeam<MessageBoxPresenter, &SetMessageBoxPresenter>;
using ScopedFileDialogPresenter = ScopedSeam<FileDialogPresenter, &SetFileDialogPresenter>;
using ScopedFolderOpener = ScopedSeam<FolderOpener, &SetFolderOpener>;
using ScopedSocketStartup = ScopedSeam<SocketStartup, &SetSocketStartup>;

/// Records every message box, file dialog and folder opening, and answers file
/// dialogs from a queue of scripted answers (cancel when the queue is empty).
/// Installs itself for its lifetime.
class DesktopRecorder {
 public:
  DesktopRecorder();
  DesktopRecorder(const DesktopRecorder&) = delete;
  DesktopRecorder& operator=(const DesktopRecorder&) = delete;

  std::vector<MessageBoxRequest> boxes;
  std::vector<FileDialogRequest> fileDialogs;
  std::deque<FileDialogAnswer> answers;
  std::vector<CString> openedFolders;
  /// Texts of the boxes in the order shown.
  std::vector<CString> BoxTexts() const;

 private:
  ScopedMessageBoxPresenter m_box;
  ScopedFileDialogPresenter m_file;
  ScopedFolderOpener m_opener;
};

/// Runs dialog.DoModal() with script called once the dialog is up. After timeoutMs
/// every nested dialog and box is closed, the dialog ends with -2 and the test fails.
INT_PTR RunModal(CDialog& dialog, const std::function<void()>& script, int timeoutMs = 20000);

/// Runs check every 20 ms until it gives true, inside whatever modal loop is running.
void WhenReady(std::function<bool()> check);

/// The dialog's control with that id.
template <typename T>
T* Control(CWnd& window, int id) {
  return qobject_cast<T*>(window.GetDlgItem(id));
}

/// Activates window and waits until it has the keyboard, as after a nested box closed.
bool Activate(QWidget* window);
/// The widget with the keyboard focus.
QWidget* Focused();
/// Types text into the focused widget.
void Type(const char* text);
/// Presses one key at the focused widget.
void Press(Qt::Key key);

/// The request key setting beside the test program, read once.
const RequestKey& TestRequestKey();

/// Reads a request file and decodes it with the key setting beside the test program;
/// empty when it cannot be read. A record that leaves bytes over is a failure.
std::unique_ptr<MachineTag> LoadRequestFile(const std::filesystem::path& path);

/// Compares the machine items of a request with those of this machine; the memory
/// line is left out, since the free memory changes between two readings.
void ExpectThisMachinesItems(const MachineTag& tag);

}  // namespace testsupport
