#include "classlib/cstring.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "classlib/cexception.h"
#include "classlib/real_text.h"

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

namespace {

// Narrow printf of one numeric conversion, with the spec rebuilt from its parts.
std::string NarrowPrintf(const std::string& spec, auto value) {
  char small[64];
  int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The flags of one conversion, as printf takes them.
struct Flags {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alternate = false;
};

// value in the form of printf's %f, %e or %g (conversion lower case) as the "C" locale
// gives it. std::to_chars never reads the process locale, whose decimal comma (set from
// the desktop's environment at start-up) would otherwise reach the text.
std::string CLocaleReal(double value, char conversion, int precision, bool alternate) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return "inf";
  std::chars_format form = conversion == 'f' ? std::chars_format::fixed
                           : conversion == 'e' ? std::chars_format::scientific
                                               : std::chars_format::general;
  if (conversion == 'g' && precision == 0) precision = 1;
  if (conversion == 'g' && alternate) {
    // %#g keeps its trailing zeros: the style of %g chosen by the exponent, then the
    // digits of %e or %f at that precision.
    std::string e = CLocaleReal(value, 'e', precision - 1, false);
    const int exponent = std::stoi(e.substr(e.find('e') + 1));
    if (precision > exponent && exponent >= -4) {
      form = std::chars_format::fixed;
      precision = precision - 1 - exponent;
    } else {
      form = std::chars_format::scientific;
      precision -= 1;
    }
  }
  std::string text = RealText(value, form, precision);
  if (alternate && text.find('.') == std::string::npos) {
    const auto exponent = text.find('e');
    text.insert(exponent == std::string::npos ? text.size() : exponent, 1, '.');
  }
  return text;
}

// A floating conversion with its flags, width and precision, in the "C" locale's form.
std::string FormatReal(double value, char16_t conversion, const Flags& flags, int width, int precision) {
  const bool upper = conversion == u'F' || conversion == u'E' || conversion == u'G';
  const char lower = static_cast<char>(upper ? conversion - u'A' + u'a' : conversion);
  std::string digits = CLocaleReal(std::fabs(value), lower, precision < 0 ? 6 : precision, flags.alternate);
  if (upper) {
    for (char& c : digits) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  const std::string sign = std::signbit(value) ? "-" : flags.plus ? "+" : flags.space ? " " : "";
  const size_t length = sign.size() + digits.size();
  if (width <= 0 || static_cast<size_t>(width) <= length) return sign + digits;
  const std::string pad(static_cast<size_t>(width) - length, ' ');
  if (flags.left) return sign + digits + pad;
  if (flags.zero && std::isfinite(value)) return sign + std::string(pad.size(), '0') + digits;
  return pad + sign + digits;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

CString::CString(const char16_t* text) : m_s(text ? text : u"") {}

CString::CString(const char16_t* text, int count)
    : m_s(text, count > 0 ? static_cast<size_t>(count) : 0) {}

Utf8Step DecodeUtf8At(std::string_view utf8, size_t at) {
  const auto b0 = static_cast<unsigned char>(utf8[at]);
  if (b0 < 0x80) return {b0, 1, true};
  // The length of the sequence b0 starts, and the range of its second byte, which
  // excludes overlong forms, surrogates and values beyond U+10FFFF.
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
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
  char32_t v = b0 & (0x7F >> need);
  size_t len = 1;
  while (len < need && at + len < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[at + len]);
    if (b < (len == 1 ? lo : 0x80) || b > (len == 1 ? hi : 0xBF)) break;
    v = (v << 6) | (b & 0x3F);
    ++len;
  }
  return {v, len, need != 0 && len == need};
}

// Ill-formed input follows the maximal-subpart practice: the longest start of a
// well-formed sequence becomes one U+FFFD, and decoding resumes at the byte that
// broke it; a byte that can start nothing (80..C1, F5..FF) is one U+FFFD by itself.
CString CString::FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Step step = DecodeUtf8At(utf8, i);
    AppendUtf16(out, step.wellFormed ? step.codePoint : 0xFFFD);
    i += step.length;
  }
  return CString(std::move(out));
}

std::string CString::ToUtf8() const {
  std::string out;
  out.reserve(m_s.size());
  for (size_t i = 0; i < m_s.size(); ++i) {
    char32_t u = m_s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < m_s.size() && m_s[i + 1] >= 0xDC00 && m_s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (m_s[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

CString CString::Left(int n) const {
  if (n <= 0) return {};
  return CString(m_s.substr(0, static_cast<size_t>(n)));
}

CString CString::Right(int n) const {
  if (n <= 0) return {};
  if (static_cast<size_t>(n) >= m_s.size()) return *this;
  return CString(m_s.substr(m_s.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first, int n) const {
  if (first < 0) first = 0;
  if (n <= 0 || static_cast<size_t>(first) >= m_s.size()) return {};
  return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

int CString::ReverseFind(char16_t ch) const {
  auto pos = m_s.rfind(ch);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(char16_t ch, int start) const {
  if (start < 0) start = 0;
  auto pos = m_s.find(ch, static_cast<size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString& CString::MakeUpper() {
  for (auto& ch : m_s) {
    if ((ch >= u'a' && ch <= u'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)) {
      ch = static_cast<char16_t>(ch - 0x20);
    } else if (ch == 0xFF) {
      ch = 0x0178;
    }
  }
  return *this;
}

void CString::FormatList(const char16_t* format, const Arg* args, size_t count) {
  std::u16string out;
  size_t next = 0;
  auto take = [&]() -> const Arg& {
    static const Arg none;
    return next < count ? args[next++] : none;
  };
  try {
    for (const char16_t* p = format; *p; ++p) {
      if (*p != u'%') {
        out += *p;
        continue;
      }
      ++p;
      if (*p == u'%') {
        out += u'%';
        continue;
      }
      std::string spec = "%";
      Flags flags;
      while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#') {
        flags.left = flags.left || *p == u'-';
        flags.plus = flags.plus || *p == u'+';
        flags.space = flags.space || *p == u' ';
        flags.zero = flags.zero || *p == u'0';
        flags.alternate = flags.alternate || *p == u'#';
        spec += static_cast<char>(*p++);
      }
      int width = 0;
      while (*p >= u'0' && *p <= u'9') {
        width = width * 10 + (*p - u'0');
        spec += static_cast<char>(*p++);
      }
      int precision = -1;
      if (*p == u'.') {
        spec += static_cast<char>(*p++);
        precision = 0;
        while (*p >= u'0' && *p <= u'9') {
          precision = precision * 10 + (*p - u'0');
          spec += static_cast<char>(*p++);
        }
      }
      // Length modifiers carry no meaning here: every integer is taken as 32 bits.
      while (*p == u'l' || *p == u'h') ++p;
      if (*p == 0) break;
      const char16_t conv = *p;
      const Arg& arg = take();
      std::string narrow;
      std::u16string wide;
      bool isWide = false;
      switch (conv) {
        case u'd':
        case u'i':
          narrow = NarrowPrintf(spec + "d", static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(arg.bits))));
          break;
        case u'u':
        case u'x':
        case u'X':
        case u'o':
          narrow = NarrowPrintf(spec + static_cast<char>(conv), static_cast<unsigned>(static_cast<std::uint32_t>(arg.bits)));
          break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
          double v = arg.kind == Arg::Kind::Double ? arg.real : static_cast<double>(static_cast<std::int64_t>(arg.bits));
          narrow = FormatReal(v, conv, flags, width, precision);
          break;
        }
        case u's': {
          isWide = true;
          std::u16string_view text = arg.text;
          if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text = text.substr(0, static_cast<size_t>(precision));
          wide = text;
          break;
        }
        case u'c':
          isWide = true;
          wide = std::u16string(1, static_cast<char16_t>(arg.bits));
          break;
        default:
          // Unknown conversion: keep it as written.
          out += u'%';
          out += conv;
          continue;
      }
      if (isWide) {
        if (static_cast<int>(wide.size()) < width) {
          std::u16string pad(static_cast<size_t>(width) - wide.size(), u' ');
          wide = flags.left ? wide + pad : pad + wide;
        }
        out += wide;
      } else {
        for (char c : narrow) out += static_cast<char16_t>(static_cast<unsigned char>(c));
      }
    }
  } catch (const std::bad_alloc&) {
    throw CMemoryException();
  }
  m_s = std::move(out);
}
