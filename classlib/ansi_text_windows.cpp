// Windows: the class library's 8-bit widening over the ANSI code page half
// (ansi_text_win32.cpp), with the class library's exceptions.
#include "classlib/ansi_text.h"
#include "classlib/ansi_text_win32.h"
#include "classlib/exceptions.h"

std::u16string WidenAnsiText(std::string_view bytes) {
  std::optional<std::u16string> text = WithMemoryException([&] { return WidenAnsiCodePage(bytes); });
  if (!text) throw CConversionException("ANSI");
  return std::move(*text);
}
