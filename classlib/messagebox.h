#pragma once

#include <functional>

#include "classlib/cstring.h"

/// Shows a message box and gives the button pressed. What shows it is the handler
/// in force: the user-interface layer installs a real one, tests a recorder; with
/// none installed the text goes to standard error and the result is IDOK.
int AfxMessageBox(const CString& text, UINT type = MB_OK, UINT helpId = 0);

using MessageBoxHandler = std::function<int(const CString& text, UINT type, UINT helpId)>;
/// Installs handler (an empty one restores the default) and gives the previous one.
MessageBoxHandler AfxSetMessageBoxHandler(MessageBoxHandler handler);
