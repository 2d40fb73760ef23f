// Windows: the console programs with the C run-time's own buffering, for comparing
// their output with the programs' buffered output.
#include "tools/win32/console_output_win32.h"

void BufferConsoleOutput() {}
