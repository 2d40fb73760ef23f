// Windows: the dialog manager needs nothing started or ended; the title is the
// program's file name.
#include "ui/winmain.h"

#include "classlib/cstring.h"
#include "classlib/program_dir.h"

void StartWindowSystem(int&, char**) {}

CString ProgramTitle() { return CString(ProgramPath().stem().u16string()); }

void SetWindowSystemVersion(const char*) {}

void StopWindowSystem() {}
