// Windows: the archive's 8-bit strings, widened from the thread's ANSI code page.
#include "classlib/ansi_text_win32.h"

#include <windows.h>

#include <climits>
#include <new>

std::optional<std::u16string> WidenAnsiCodePage(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  const int length = static_cast<int>(bytes.size());
  // The first call asks for the length of the result, the second fills it.
  const int units = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  out.resize(static_cast<size_t>(units));
  const int written = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length,
                                            reinterpret_cast<wchar_t*>(out.data()), units);
  if (written <= 0) return std::nullopt;
  out.resize(static_cast<size_t>(written));
  return out;
}
