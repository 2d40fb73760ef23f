// The reader's page in a browser: a page has no executable file, so its path is unknown.
#include "classlib/program_dir.h"

std::filesystem::path ProgramPath() { return {}; }

std::filesystem::path ProgramDirectory() { return {}; }
