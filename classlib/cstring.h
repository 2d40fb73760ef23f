#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "classlib/types.h"

/// A text of UTF-16 code units. Any code unit may appear, zero units included;
/// nothing here checks that surrogates pair up.
class CString {
 public:
  CString() = default;
  CString(const char16_t* text);  // NOLINT: implicit, as text literals are used everywhere
  CString(const char16_t* text, int count);
  CString(std::u16string text) : m_s(std::move(text)) {}  // NOLINT
  CString(std::u16string_view text) : m_s(text) {}         // NOLINT

  /// Widens UTF-8 (plain ASCII in particular); an invalid sequence becomes U+FFFD.
  static CString FromUtf8(std::string_view utf8);
  /// UTF-8 form; a lone surrogate becomes U+FFFD, so use it for display, not storage.
  std::string ToUtf8() const;

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }

  char16_t GetAt(int index) const { return m_s.at(static_cast<size_t>(index)); }
  char16_t operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char16_t ch) { m_s.at(static_cast<size_t>(index)) = ch; }

  /// The first n units (all of them when n exceeds the length, none when n <= 0).
  CString Left(int n) const;
  /// The last n units (all of them when n exceeds the length, none when n <= 0).
  CString Right(int n) const;
  /// n units from first on, clipped to the text.
  CString Mid(int first, int n) const;
  /// Index of the last ch, or -1.
  int ReverseFind(char16_t ch) const;
  /// Index of the first ch at or after start, or -1.
  int Find(char16_t ch, int start = 0) const;

  /// Upper-cases ASCII and Latin-1 letters in place.
  CString& MakeUpper();

  /// Replaces the text with a printf-style formatting of the arguments.
  /// Conversions: %d %i (signed 32-bit), %u, %x, %X (unsigned 32-bit), %f, %s (a
  /// UTF-16 text), %c (one UTF-16 unit), %%; flags - + space 0 #, width and precision.
  template <typename... Args>
  void Format(const char16_t* format, const Args&... args) {
    const Arg list[] = {Arg(args)..., Arg()};
    FormatList(format, list, sizeof...(Args));
  }

  const std::u16string& str() const { return m_s; }
  std::u16string& str() { return m_s; }
  const char16_t* c_str() const { return m_s.c_str(); }

  CString& operator+=(const CString& other) { m_s += other.m_s; return *this; }
  CString& operator+=(char16_t ch) { m_s += ch; return *this; }
  friend CString operator+(CString a, const CString& b) { a += b; return a; }
  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const char16_t* b) { return a.m_s == b; }
  // Through compare(): the WebAssembly build's C++ library has no <=> for strings.
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_s.compare(b.m_s) <=> 0; }

  /// One formatting argument; built implicitly from the value passed to Format.
  struct Arg {
    enum class Kind { None, Int, Double, Text, Char };
    Kind kind = Kind::None;
    std::uint64_t bits = 0;  // two's complement bits of an integer argument
    double real = 0;
    std::u16string_view text;

    Arg() = default;
    template <typename T>
      requires(std::is_integral_v<T> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, bool>)
    Arg(T value) : kind(Kind::Int), bits(static_cast<std::uint64_t>(value)) {}  // NOLINT
    Arg(bool value) : kind(Kind::Int), bits(value ? 1 : 0) {}                  // NOLINT
    Arg(char16_t value) : kind(Kind::Char), bits(value) {}                      // NOLINT
    Arg(double value) : kind(Kind::Double), real(value) {}                      // NOLINT
    Arg(const CString& value) : kind(Kind::Text), text(value.m_s) {}            // NOLINT
    Arg(const char16_t* value) : kind(Kind::Text), text(value) {}               // NOLINT
  };

 private:
  void FormatList(const char16_t* format, const Arg* args, size_t count);

  std::u16string m_s;
};

/// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);
/// Appends the UTF-16 form of one code point: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t cp);

/// One step of decoding UTF-8: the code point of the sequence that starts at a byte,
/// and how many bytes it took. Ill-formed (a byte that starts nothing, or a sequence
/// cut short, overlong, a surrogate or beyond U+10FFFF): length is that of the
/// longest start of a well-formed sequence there, at least 1.
struct Utf8Step {
  char32_t codePoint = 0;
  size_t length = 1;
  bool wellFormed = false;
};
/// The step at utf8[at]; at must be less than utf8.size().
Utf8Step DecodeUtf8At(std::string_view utf8, size_t at);

/// Widens ASCII or UTF-8 text given as a narrow literal.
inline CString Widen(std::string_view utf8) { return CString::FromUtf8(utf8); }
