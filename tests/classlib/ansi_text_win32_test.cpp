// The archive's 8-bit text form on Windows: widened from the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "classlib/ansi_text.h"

namespace {

// The same bytes through MultiByteToWideChar with the code page spelt out.
std::u16string Widened(UINT page, const std::string& bytes) {
  std::wstring wide(bytes.size() * 2 + 1, L'\0');
  const int n = ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                      static_cast<int>(wide.size()));
  return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), static_cast<size_t>(n));
}

TEST(AnsiText, FollowsTheAnsiCodePage) {
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(WidenAnsiText(every), Widened(CP_THREAD_ACP, every));
  EXPECT_EQ(WidenAnsiText(std::string()), u"");
  EXPECT_EQ(WidenAnsiText(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(AnsiText, WesternPageGivesItsCharacters) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  EXPECT_EQ(WidenAnsiText("abc\xE9\x80\x81"), u"abc\u00e9\u20ac\u0081");
}

}  // namespace
