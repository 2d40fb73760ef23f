// Windows: WidenAnsiText over the <windows.h> half (ansi_text_win32.cpp), with the
// failures reported as the Linux side reports them.
#include <string>

#include "classlib/ansi_text.h"
#include "classlib/ansi_text_win32.h"
#include "classlib/exceptions.h"

std::u16string WidenAnsiText(std::string_view bytes) {
  AnsiWidening widened = WithMemoryException([&] { return WidenAnsiCodePage(bytes); });
  if (!widened.converted) throw CConversionException("CP" + std::to_string(widened.codePage));
  return std::move(widened.text);
}
