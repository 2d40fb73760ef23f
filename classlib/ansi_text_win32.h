#pragma once

// Windows only: the <windows.h> half of WidenAnsiText (ansi_text.h); its other half,
// ansi_text_windows.cpp, turns the outcome into the class library's exceptions.

#include <string>
#include <string_view>

/// What widening 8-bit text from the thread's ANSI code page gave.
struct AnsiWidening {
  std::u16string text;
  /// false when the system could not convert (the code page is not available).
  bool converted = true;
  /// When not converted: the system's ANSI code page, for the report.
  unsigned codePage = 0;
};

/// bytes widened to UTF-16 by MultiByteToWideChar from CP_THREAD_ACP, no flags; the
/// text's length may differ from the byte count. Raises std::bad_alloc when the
/// result cannot be allocated.
AnsiWidening WidenAnsiCodePage(std::string_view bytes);
