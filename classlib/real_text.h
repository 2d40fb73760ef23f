#pragma once

#include <charconv>
#include <string>

/// value in the "C" locale's form of the given style and precision (the digits after
/// the point for fixed and scientific, the significant digits for general), as
/// std::to_chars writes it; never read from the process locale.
std::string RealText(double value, std::chars_format form, int precision);
