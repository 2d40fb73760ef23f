// Windows: the archive's 8-bit strings, widened from the thread's ANSI code page.
#include "classlib/ansi_text.h"

#include "classlib/exceptions.h"
#include "classlib/win32/ansi_calls_win32.h"

std::u16string WidenAnsiText(std::string_view bytes) {
  std::u16string out;
  std::uint32_t codePage = 0;
  const bool done = WithMemoryException([&] { return win32::WidenFromAnsi(bytes, out, codePage); });
  if (!done) throw CConversionException(std::to_string(codePage));
  return out;
}
