// Windows: the program's entry point (-municode, -mwindows). The arguments arrive as
// UTF-16 and are handed to the window layer as UTF-8, as the Linux entry point
// receives them.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "talvenor_version.h"
#include "ui/winmain.h"

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The C run-time's split of the command line, the one wmain receives in the reader;
  // CommandLineToArgvW would load shell32 and its dependencies before the dialog shows.
  std::vector<std::string> args;
  for (int i = 0; __wargv && i < __argc; ++i) args.push_back(Utf8(__wargv[i]));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  // A GUI program has no standard error: what still escapes the dialog's own reports
  // ends the program with a failure status instead of an abort.
  try {
    return AfxWinMain(argc, argv.data(), talvenor::kVersionText);
  } catch (...) {
    return EXIT_FAILURE;
  }
}
