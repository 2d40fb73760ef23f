#pragma once

// The start and the end of the window layer around the application object.

/// Starts the window layer once: the Qt application, the application title, the
/// real message box. argc and argv must outlive the process's use of Qt.
void AfxWinInit(int& argc, char** argv);
/// AfxWinInit, then the application object's InitInstance and Run or ExitInstance;
/// gives the exit code. versionText becomes the application version.
int AfxWinMain(int argc, char** argv, const char* versionText);
