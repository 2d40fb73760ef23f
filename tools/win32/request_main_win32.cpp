// Windows: talvenor-request takes its arguments as UTF-16 (wmain); wchar_t is a
// UTF-16 code unit there.
#include "tools/request_tool.h"
#include "tools/win32/console_output_win32.h"

int wmain(int argc, wchar_t** argv) {
  BufferConsoleOutput();
  return RequestToolMain(argc, reinterpret_cast<const char16_t* const*>(argv));
}
