// Linux: the executable's own path comes from /proc/self/exe.
#include "classlib/program_dir.h"

#include <system_error>

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}
