// Windows: the Win32 call behind the archive's 8-bit strings.
#include "classlib/win32/ansi_calls_win32.h"

#include <windows.h>

#include <climits>
#include <new>

namespace win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

bool WidenFromAnsi(std::string_view bytes, std::u16string& out, std::uint32_t& codePage) {
  out.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  const int length = static_cast<int>(bytes.size());
  // The first call asks for the length of the result, the second fills it.
  const int units = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length, nullptr, 0);
  if (units > 0) {
    out.resize(static_cast<size_t>(units));
    const int written = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length,
                                              reinterpret_cast<wchar_t*>(out.data()), units);
    if (written > 0) {
      out.resize(static_cast<size_t>(written));
      return true;
    }
  }
  out.clear();
  codePage = ::GetACP();
  return false;
}

}  // namespace win32
