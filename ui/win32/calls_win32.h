#pragma once

// Windows only: the system calls of the window layer, declared with standard types
// so that the files that implement the layer's classes (which see the class
// library's Windows-like names) never meet <windows.h>. Window, drawing surface and
// icon handles pass as void*. calls_win32.cpp is the only file that includes
// <windows.h>.

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

/// What the dialog procedure hands a dialog's messages to.
class DialogSink {
 public:
  /// The message for the dialog window; handled false leaves it to the dialog
  /// manager's default handling. The result is what the dialog procedure gives.
  virtual std::intptr_t OnMessage(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                  bool& handled) = 0;

 protected:
  ~DialogSink() = default;
};

/// DialogBoxParamW on the template resource id of this program, owned by owner; the
/// sink gets WM_INITDIALOG, WM_COMMAND, WM_CLOSE, WM_PAINT and WM_QUERYDRAGICON. A
/// dialog without DS_CENTER, DS_CENTERMOUSE and DS_ABSALIGN that WM_INITDIALOG did not
/// move opens centred over its owner, or in the work area when it has none.
/// Gives EndDialog's result, or -1 when the dialog could not be made.
std::intptr_t ShowDialog(unsigned templateId, void* owner, DialogSink* sink);
void EndDialog(void* window, std::intptr_t result);
/// ::SendMessageW to the window itself.
std::intptr_t SendToWindow(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

void* DialogItem(void* dialog, int id);
std::u16string WindowText(void* window);
void SetText(void* window, const std::u16string& text);
bool IsIconic(void* window);
/// Width and height of the client area.
void ClientSize(void* window, long& width, long& height);

/// BeginPaint / EndPaint over a paint record kept by the caller; BeginPaint gives the
/// drawing surface.
constexpr std::size_t kPaintRecordSize = 128;
struct PaintRecord {
  alignas(8) unsigned char bytes[kPaintRecordSize];
  void* window = nullptr;
};
void* BeginPaint(void* window, PaintRecord& record);
void EndPaint(PaintRecord& record);
bool DrawIcon(void* dc, int x, int y, void* icon);

/// LoadIconW on a resource of this program; null when there is none.
void* LoadProgramIcon(unsigned id);
int SystemMetric(int index);
/// Runs the thread's message loop until WM_QUIT; gives its exit code.
int RunMessageLoop();

/// MessageBoxW with exactly these type bits.
int ShowMessageBox(void* owner, const std::u16string& text, const std::u16string& caption, unsigned type);

struct SaveFileRequest {
  bool save = true;
  void* owner = nullptr;
  std::u16string filter;  // pairs, each part ended by a NUL, the list by one more
  unsigned filterIndex = 0;  // from 1; 0: the first pair
  std::u16string fileName;
  std::u16string initialFolder;
  std::u16string defaultExtension;
  unsigned flags = 0;      // OFN_* bits; OFN_ENABLEHOOK gets a hook that centres the dialog over its owner
  unsigned maxFile = 260;  // room for the path with its terminator
};
/// GetSaveFileNameW (or GetOpenFileNameW); true with the chosen path when confirmed.
bool FileDialog(const SaveFileRequest& request, std::u16string& path);
/// The call FileDialog makes on its OPENFILENAMEW record (passed as void*): the
/// system's own unless a test has put one in between; null restores the system's.
/// Gives the one that was in force.
using FileDialogCall = int (*)(bool save, void* record);
FileDialogCall SetFileDialogCall(FileDialogCall call);
/// GetSaveFileNameW or GetOpenFileNameW itself, for a call put in between.
int CallSystemFileDialog(bool save, void* record);

/// ShellExecuteW(nullptr, verb, file, nullptr, nullptr, showCommand); its result.
std::intptr_t OpenWithShell(const std::u16string& verb, const std::u16string& file, int showCommand);
/// WSAStartup for version 1.1, accepted only when exactly 1.1 is reported (then
/// WSACleanup runs at exit); otherwise WSACleanup, WSAVERNOTSUPPORTED and false.
bool StartSockets11();
/// InitCommonControlsEx with that record size and class set.
bool InitCommonControls(unsigned size, unsigned classes);

}  // namespace win32
