#include "classlib/real_text.h"

std::string RealText(double value, std::chars_format form, int precision) {
  // The longest fixed form of a double has 309 digits before the point.
  std::string text(static_cast<size_t>(precision) + 330, '\0');
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, form, precision);
  text.resize(static_cast<size_t>(result.ptr - text.data()));
  return text;
}
