#pragma once

// What the Qt window tests share: the window layer started once, a modal run with a
// time limit, typing as a user; the desktop recorded and scripted and the request
// files read back come from tests/support (desktop_recorder.h), as on Windows.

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
#include "tests/support/desktop_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/afxwin.h"
#include "ui/qt/dialog_widget_qt.h"
#include "ui/qt/icon_image_qt.h"
#include "ui/qt/text_qt.h"

namespace testsupport {

/// Starts the window layer for the test program (once).
void StartWindowLayer();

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

/// Compares the machine items of a request with those of this machine; the memory
/// line is left out, since the free memory changes between two readings.
void ExpectThisMachinesItems(const MachineTag& tag);

}  // namespace testsupport
