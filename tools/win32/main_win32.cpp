// Windows: the reader's entry point takes its arguments as UTF-16 (wmain) and hands
// them on as UTF-8, as the options are parsed on Linux; an argument that holds a lone
// surrogate is refused (status 2), as talvenor-request refuses it.
#include <iostream>

#include "classlib/program_arguments.h"
#include "tools/request_reader.h"
#include "tools/win32/console_output_win32.h"

int wmain(int argc, wchar_t** argv) {
  BufferConsoleOutput();
  ProgramArguments args(argc, reinterpret_cast<const char16_t* const*>(argv));
  if (args.Refused()) {
    std::cerr << "talvenor-read: " << LoneSurrogateText(args.Refused()) << '\n';
    return 2;
  }
  return ReaderMain(args.argc(), args.argv());
}
