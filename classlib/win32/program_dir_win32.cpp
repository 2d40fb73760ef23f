// Windows: the executable's own path comes from GetModuleFileNameW.
#include "classlib/program_dir.h"

#include <windows.h>

#include <string>

std::filesystem::path ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result that fills the whole buffer may be cut: try again with more room.
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::filesystem::path ProgramDirectory() { return ProgramPath().parent_path(); }
