// Windows: the archive's 8-bit strings, widened from the ANSI code page of the
// loading thread, as the system's own 8-bit functions read them.
#include "classlib/ansi_text_win32.h"

#include <windows.h>

#include <climits>
#include <new>

AnsiWidening WidenAnsiCodePage(std::string_view bytes) {
  AnsiWidening result;
  if (bytes.empty()) return result;
  // MultiByteToWideChar counts in int; no archive string comes near that.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  const int length = static_cast<int>(bytes.size());
  // The first call asks for the length of the result, the second fills it.
  const int units = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length, nullptr, 0);
  if (units <= 0) {
    result.converted = false;
    result.codePage = ::GetACP();
    return result;
  }
  result.text.resize(static_cast<size_t>(units));
  const int written = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length,
                                            reinterpret_cast<wchar_t*>(result.text.data()), units);
  if (written <= 0) {
    result.text.clear();
    result.converted = false;
    result.codePage = ::GetACP();
    return result;
  }
  result.text.resize(static_cast<size_t>(written));
  return result;
}
