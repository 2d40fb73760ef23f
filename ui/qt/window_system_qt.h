#pragma once

class QApplication;

/// Makes the Qt application, which connects to the window system. Where no window
/// can be opened (no DISPLAY or WAYLAND_DISPLAY, or the display refused the
/// connection), prints one line saying so and why on standard error and ends the
/// process with status 1; Qt would abort. What Qt reports while it starts reaches the
/// message handler in force as usual once the connection stands.
QApplication* StartQtApplication(int& argc, char** argv);
