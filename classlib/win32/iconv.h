#pragma once

// Windows only: the part of iconv that the 8-bit archive load uses, from a
// single-byte Windows code page named "CPnnnn" to "UTF-16LE", done by
// MultiByteToWideChar (iconv_win32.cpp). MinGW has no iconv of its own.

#include <cstddef>

using iconv_t = void*;

/// Gives (iconv_t)-1 with errno EINVAL for any other pair of encodings.
iconv_t iconv_open(const char* tocode, const char* fromcode);
/// Converts byte by byte; stops with errno EILSEQ at a byte the code page does not
/// map, E2BIG when the output is full.
std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft);
int iconv_close(iconv_t cd);
