#pragma once

#include <string>
#include <string_view>

/// Widens 8-bit text in the system's ANSI code page to UTF-16, as an archive loads
/// an 8-bit string. The result may hold fewer units than bytes (a code page may join
/// bytes into one character). Raises CMemoryException when the result cannot be
/// allocated and CConversionException when the system offers no such conversion.
std::u16string WidenAnsiText(std::string_view bytes);
