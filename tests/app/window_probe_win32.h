#pragma once

// Windows only: what the Win32 dialog tests look at in the real windows, declared with
// standard types (window handles as void*) so that the tests, which see the class
// library's Windows-like names, never meet <windows.h>.

#include <functional>
#include <vector>

namespace win32probe {

struct Place {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
};

/// The window's rectangle on the screen.
Place WindowPlace(void* window);
/// The work area of the monitor the window is on.
Place WorkArea(void* window);
/// Calls check every 50 ms inside whatever message loop runs on this thread, until it
/// gives true.
void WhenReady(std::function<bool()> check);
/// A visible top-level window of this thread that owner owns, or null.
void* ShownWindowOwnedBy(void* owner);
/// Posts the Cancel command to a dialog.
void Cancel(void* dialog);
/// Minimises the window.
void Minimise(void* window);

/// Records the messages that reach the window's own window procedure while it lives.
class MessageSpy {
 public:
  explicit MessageSpy(void* window);
  ~MessageSpy();
  MessageSpy(const MessageSpy&) = delete;
  MessageSpy& operator=(const MessageSpy&) = delete;
  std::vector<unsigned> seen;
  /// The window procedure the spy hands every message on to.
  long long Previous() const { return m_previous; }

 private:
  void* m_window;
  long long m_previous;
};

/// The fields of the OPENFILENAMEW record the file dialogs were last called with, as
/// the system received them; recorded while a FileDialogRecorder lives, which then
/// runs the system's dialog.
struct FileDialogCallSeen {
  bool called = false;
  void* owner = nullptr;
  unsigned filterIndex = 99;
  unsigned flags = 0;
  bool hook = false;
};
class FileDialogRecorder {
 public:
  FileDialogRecorder();
  ~FileDialogRecorder();
  FileDialogRecorder(const FileDialogRecorder&) = delete;
  FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;
  static FileDialogCallSeen last;
};

}  // namespace win32probe
