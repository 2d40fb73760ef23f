#pragma once

// File names as bytes and as text, without losing a byte: a POSIX name is any bytes,
// the class library's text is UTF-16.

#include <filesystem>
#include <string>
#include <string_view>

#include "classlib/cstring.h"

/// The bytes of a file name, or of a message naming one, as text: UTF-8 decoded, and
/// each byte that is no part of a well-formed sequence kept as the lone surrogate
/// U+DC00 + byte (U+DC80..U+DCFF). Well-formed UTF-8 never decodes to a lone
/// surrogate, so different bytes always give different texts.
CString DecodeFileName(std::string_view bytes);

/// The bytes DecodeFileName took the text from: UTF-8, with each lone U+DC80..U+DCFF
/// back as its byte; any other lone surrogate becomes U+FFFD, as CString::ToUtf8
/// gives it.
std::string EncodeFileName(const std::u16string& text);

/// A path given in the program's text (an option's value) as the system's path: on
/// POSIX its bytes as they are, on Windows its UTF-8 decoded, as the entry point made
/// it from the UTF-16 arguments (never read in the ANSI code page).
std::filesystem::path PathFromProgramText(std::string_view text);
