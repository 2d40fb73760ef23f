#pragma once

// Texts across the line between the class library and Qt: both hold UTF-16 units,
// so the conversion copies them unchanged.

#include <QString>

#include <string_view>

#include "classlib/cstring.h"

inline QString ToQString(const CString& text) { return QString::fromUtf16(text.c_str(), text.GetLength()); }
inline CString FromQString(const QString& text) {
  return CString(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}
