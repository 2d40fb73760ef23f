#include "ui/qt/window_system_qt.h"

#include <QApplication>
#include <QByteArray>
#include <QString>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

/// A message Qt gave while it started, kept until the start is known to have worked.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

std::mutex g_mutex;
std::vector<HeldMessage> g_held;
const char* g_program = "talvenor";

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

/// Why no window can be opened, in the words of the one line.
std::string Reason() {
  const std::string x11 = EnvironmentText("DISPLAY");
  const std::string wayland = EnvironmentText("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (!x11.empty()) return "the display " + x11 + " refused the connection";
  return "the Wayland display " + wayland + " refused the connection";
}

void HoldWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt gives up on the window system here and would abort (and dump core).
    std::fprintf(stderr, "%s: cannot open a window: %s\n", g_program, Reason().c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_held.push_back({type, context.file ? context.file : "", context.line, context.function ? context.function : "",
                    context.category ? context.category : "", text});
}

}  // namespace

QApplication* StartQtApplication(int& argc, char** argv) {
  if (argc > 0 && argv[0] && *argv[0]) {
    const char* slash = std::strrchr(argv[0], '/');
    g_program = slash ? slash + 1 : argv[0];
  }
  const QtMessageHandler previous = qInstallMessageHandler(HoldWhileStarting);
  auto* app = new QApplication(argc, argv);
  qInstallMessageHandler(previous);
  std::vector<HeldMessage> held;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    held.swap(g_held);
  }
  for (const HeldMessage& m : held) {
    const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                     m.function.empty() ? nullptr : m.function.c_str(),
                                     m.category.empty() ? nullptr : m.category.c_str());
    if (previous) {
      previous(m.type, context, m.text);
    } else {
      qt_message_output(m.type, context, m.text);
    }
  }
  return app;
}
