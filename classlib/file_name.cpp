#include "classlib/file_name.h"

CString DecodeFileName(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Step step = DecodeUtf8At(bytes, i);
    if (!step.wellFormed) {
      // Only this byte is kept aside; decoding goes on at the next one.
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
      ++i;
      continue;
    }
    AppendUtf16(out, step.codePoint);
    i += step.length;
  }
  return CString(std::move(out));
}

std::string EncodeFileName(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t u = text[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      out += static_cast<char>(u - 0xDC00);
    } else {
      AppendUtf8(out, high || (u >= 0xDC00 && u <= 0xDFFF) ? 0xFFFD : u);
    }
  }
  return out;
}

std::filesystem::path PathFromProgramText(std::string_view text) {
  // The char8_t form is UTF-8 to std::filesystem everywhere: copied as it is where the
  // system's paths are bytes, decoded where they are UTF-16.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
