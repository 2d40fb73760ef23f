#include "classlib/file_name.h"

CString DecodeFileName(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    // The length of the sequence b0 starts, and the range of its second byte, which
    // excludes overlong forms, surrogates and values beyond U+10FFFF.
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
      need = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    char32_t v = need == 1 ? b0 : b0 & (0x7F >> need);
    std::size_t len = 1;
    while (len < need && i + len < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i + len]);
      if (b < (len == 1 ? lo : 0x80) || b > (len == 1 ? hi : 0xBF)) break;
      v = (v << 6) | (b & 0x3F);
      ++len;
    }
    if (need == 0 || len < need) {
      // Only this byte is kept aside; decoding goes on at the next one.
      out += static_cast<char16_t>(0xDC00 + b0);
      ++i;
      continue;
    }
    if (v < 0x10000) {
      out += static_cast<char16_t>(v);
    } else {
      out += static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
    }
    i += len;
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
