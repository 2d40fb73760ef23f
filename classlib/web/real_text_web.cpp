#include "classlib/real_text.h"

#include <cstdio>

// The WebAssembly build's C++ library has no floating std::to_chars; its C library
// knows only the "C" locale, so printf gives the same digits.
std::string RealText(double value, std::chars_format form, int precision) {
  const char* format = form == std::chars_format::fixed        ? "%.*f"
                       : form == std::chars_format::scientific ? "%.*e"
                                                               : "%.*g";
  std::string text(static_cast<size_t>(precision) + 330, '\0');
  const int n = std::snprintf(text.data(), text.size(), format, precision, value);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}
