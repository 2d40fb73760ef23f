#pragma once

// Windows only. The Win32 call behind WidenAnsiText, in standard types, so that
// ansi_text_win32.cpp sees only these declarations and ansi_calls_win32.cpp only
// <windows.h>.

#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

/// MultiByteToWideChar from the thread's ANSI code page (CP_THREAD_ACP), no flags,
/// into out. False when the call fails; codePage then names the page (GetACP).
/// Raises std::bad_alloc when out cannot grow.
bool WidenFromAnsi(std::string_view bytes, std::u16string& out, std::uint32_t& codePage);

}  // namespace win32
