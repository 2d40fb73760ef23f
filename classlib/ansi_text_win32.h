#pragma once

// Windows only: the 8-bit text form of the archive, read in the system's ANSI code page.

#include <string>

/// bytes widened to UTF-16 by MultiByteToWideChar from the ANSI code page (CP_ACP),
/// no flags; the result's length may differ from the byte count.
std::u16string WidenAnsiCodePage(const std::string& bytes);
