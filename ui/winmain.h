#pragma once

// The start and the end of the window layer around the application object.

/// Starts the window layer once: the Qt application, the application title, the
/// real message box. argc and argv must outlive the process's use of Qt.
void AfxWinInit(int& argc, char** argv);
/// AfxWinInit, then the application object's InitInstance and Run or ExitInstance;
/// gives the exit code. versionText becomes the application version.
int AfxWinMain(int argc, char** argv, const char* versionText);

// Each side's start and end of its window system (qt/winmain_qt.cpp,
// win32/winmain_win32.cpp), around the portable AfxWinInit and AfxWinMain.

class CString;
/// Qt: makes the Qt application once; Windows: nothing to start.
void StartWindowSystem(int& argc, char** argv);
/// The executable's file name without folder and extension.
CString ProgramTitle();
/// Qt: the application version; Windows: nothing (the version block carries it).
void SetWindowSystemVersion(const char* versionText);
/// Qt: waits for the font configuration and ends the Qt application.
void StopWindowSystem();
