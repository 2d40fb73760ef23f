// Windows: the program's entry point (-municode, -mwindows). The arguments arrive as
// UTF-16 and are handed to the window layer as UTF-8, as the Linux entry point
// receives them, through the same conversion as the two console programs'.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "classlib/program_arguments.h"
#include "talvenor_version.h"
#include "ui/winmain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The C run-time's split of the command line, the one wmain receives in the reader;
  // CommandLineToArgvW would load shell32 and its dependencies before the dialog shows.
  ProgramArguments args(__wargv ? __argc : 0, reinterpret_cast<const char16_t* const*>(__wargv));
  if (args.Refused()) {
    // Said where a standard error was given; the status tells it in any case.
    std::fprintf(stderr, "talvenor: %s\n", LoneSurrogateText(args.Refused()).c_str());
    return 2;
  }
  int argc = args.argc();
  // A GUI program has no standard error: what still escapes the dialog's own reports
  // ends the program with a failure status instead of an abort.
  try {
    return AfxWinMain(argc, args.argv(), talvenor::kVersionText);
  } catch (...) {
    return EXIT_FAILURE;
  }
}
