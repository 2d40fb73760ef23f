// Windows: standard output and standard error through buffers of their own.
#include "tools/win32/console_output_win32.h"

#include <cstdio>

namespace {

// Under the size at which WriteFile to a console of older Windows fails for want of
// the console's shared memory; a record of the reader takes about 1.4 KB.
constexpr std::size_t kBufferBytes = 8192;

char g_outBuffer[kBufferBytes];
char g_errBuffer[kBufferBytes];

}  // namespace

void BufferConsoleOutput() {
  std::setvbuf(stdout, g_outBuffer, _IOFBF, sizeof g_outBuffer);
  std::setvbuf(stderr, g_errBuffer, _IOFBF, sizeof g_errBuffer);
}
