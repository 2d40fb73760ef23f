#pragma once

// Windows only: the 8-bit text form of the archive, read in the thread's ANSI code
// page. Standard types only, so that it can sit beside <windows.h>.

#include <optional>
#include <string_view>
#include <string>

/// bytes widened to UTF-16 by MultiByteToWideChar from the thread's ANSI code page
/// (CP_THREAD_ACP), no flags; the result's length may differ from the byte count.
/// Empty when the system refuses the conversion; std::bad_alloc when the result
/// cannot be allocated.
std::optional<std::u16string> WidenAnsiCodePage(std::string_view bytes);
