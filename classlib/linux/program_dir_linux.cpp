// Linux: the executable's own path comes from /proc/self/exe.
#include "classlib/program_dir.h"

#include <system_error>

std::filesystem::path ProgramPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

std::filesystem::path ProgramDirectory() { return ProgramPath().parent_path(); }
