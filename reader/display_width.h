#pragma once

// How many cells of a terminal a text takes.

#include <cstddef>
#include <string_view>

/// The cells a terminal gives one code point: 2 for the wide and fullwidth characters
/// of East Asian scripts and the emoji, 0 for combining marks, zero-width characters
/// and variation selectors, else 1. Controls are escaped before they are measured.
int CodePointWidth(char32_t cp);

/// The cells of UTF-8 text, CodePointWidth summed; a byte outside UTF-8 counts 1.
std::size_t DisplayWidth(std::string_view utf8);
