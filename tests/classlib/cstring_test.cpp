#include "classlib/cstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "classlib/arrays.h"
#include "classlib/cobject.h"
#include "classlib/exceptions.h"
#include "classlib/messagebox.h"
#include "tests/support/scoped_seams.h"

namespace {

std::string ToHexForTrace(std::string_view bytes) {
  std::string out;
  char pair[4];
  for (char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned char>(b));
    out += pair;
  }
  return out;
}

TEST(CStringFormat, IntegersAreThirtyTwoBitAndSigned) {
  struct Case {
    const char16_t* format;
    long long value;
    const char16_t* expected;
  } cases[] = {
      {u"%d", 0, u"0"},
      {u"%d", -15, u"-15"},
      {u"%d", 0x12345678, u"305419896"},
      {u"%d", 0xC0FFEE00u, u"-1056969216"},  // an unsigned 32-bit value prints as signed
      {u"%d", 0x80000000u, u"-2147483648"},
      {u"%02x", 0x0a, u"0a"},
      {u"%02x", 0xff, u"ff"},
      {u"%02x", 0, u"00"},
      {u"%u", 0xFFFFFFFFu, u"4294967295"},
      {u"[%5d]", 42, u"[   42]"},
      {u"[%-4d]", 7, u"[7   ]"},
  };
  for (const auto& c : cases) {
    CString s;
    s.Format(c.format, c.value);
    EXPECT_EQ(s, c.expected) << CString(c.format).ToUtf8() << " of " << c.value;
  }
}

TEST(CStringFormat, FixedNotationRoundsTheExactBinaryValue) {
  struct Case {
    double value;
    const char16_t* expected;
  } cases[] = {
      {0.0, u"0.00"},        {1.0, u"1.00"},       {536.870912, u"536.87"}, {268.435456, u"268.44"},
      {999.999, u"1000.00"}, {2.147483648, u"2.15"}, {4.294967295, u"4.29"},
      {2.675, u"2.67"},  // 2.675 is held as 2.67499999999999982236431605997495353221893310546875
  };
  for (const auto& c : cases) {
    CString s;
    s.Format(u"%1.2f", c.value);
    EXPECT_EQ(s, c.expected) << c.value;
  }
}

// Every floating conversion in the form printf gives it in the "C" locale, flags,
// width and precision included; the values are written out by hand.
TEST(CStringFormat, FloatingConversionsTakeThePrintfForms) {
  struct Case {
    const char16_t* format;
    double value;
    const char16_t* expected;
  } cases[] = {
      {u"%f", 1.5, u"1.500000"},
      {u"%.0f", 2.5, u"2"},  // to even, as the exact value lies halfway
      {u"%#.0f", 2.0, u"2."},
      {u"[%8.3f]", -3.14159, u"[  -3.142]"},
      {u"[%-8.1f]", 3.0, u"[3.0     ]"},
      {u"[%08.2f]", -3.5, u"[-0003.50]"},
      {u"%+.1f", 0.25, u"+0.2"},
      {u"% .1f", 1.0, u" 1.0"},
      {u"%e", 12345.678, u"1.234568e+04"},
      {u"%.2E", 0.000123, u"1.23E-04"},
      {u"%g", 0.0001, u"0.0001"},
      {u"%g", 0.00001, u"1e-05"},
      {u"%g", 1234567.0, u"1.23457e+06"},
      {u"%G", 1e20, u"1E+20"},
      {u"%.3g", 2.0, u"2"},
      {u"%#.3g", 2.0, u"2.00"},
      {u"%#g", 123456789.0, u"1.23457e+08"},
      {u"%f", -0.0, u"-0.000000"},
      {u"%1.2f", 1e300 * 1e300, u"inf"},
      {u"[%6.2f]", -1e300 * 1e300, u"[  -inf]"},
  };
  for (const auto& c : cases) {
    CString s;
    s.Format(c.format, c.value);
    EXPECT_EQ(s, c.expected) << CString(c.format).ToUtf8() << " of " << c.value;
  }
}

// Numbers keep the "C" locale's form when the process runs under a locale with a
// decimal comma, as a desktop program does once its toolkit has called
// setlocale(LC_ALL, ""). The names are tried in turn: POSIX's, then Windows'.
TEST(CStringFormat, NumbersIgnoreTheProcessLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* names[] = {"de_DE.UTF-8", "de-DE", "German_Germany.1252"};
  const char* inForce = nullptr;
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name)) {
      inForce = name;
      break;
    }
  }
  if (!inForce) GTEST_SKIP() << "no German locale can be set here (on Linux: LOCPATH with de_DE.UTF-8)";
  CString s;
  s.Format(u"%1.2f %s, %d, %e, %g", 4.294967295, u"gigabytes", 1234567, 0.5, 1234.5);
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(s, u"4.29 gigabytes, 1234567, 5.000000e-01, 1234.5") << "under " << inForce;
}

TEST(CStringFormat, TextsAndCharacters) {
  CString name(std::u16string(u"a\0b", 3));
  CString s;
  s.Format(u"%s Processor, %s Family, Model %d", CString(u"Dual"), u"P6", 10);
  EXPECT_EQ(s, u"Dual Processor, P6 Family, Model 10");
  s.Format(u"<%s>", name);
  EXPECT_EQ(s.str(), std::u16string(u"<a\0b>", 5));  // a zero unit inside is kept
  s.Format(u"%c:\\", u'C');
  EXPECT_EQ(s, u"C:\\");
  s.Format(u"100%% %s", u"");
  EXPECT_EQ(s, u"100% ");
}

TEST(CString, PartsAndSearch) {
  CString path(u"C:\\Users\\user\\ZEMRequest.qrx");
  EXPECT_EQ(path.ReverseFind(u'\\'), 13);
  EXPECT_EQ(path.ReverseFind(u'/'), -1);
  EXPECT_EQ(path.Find(u'\\'), 2);
  EXPECT_EQ(path.Right(14), u"ZEMRequest.qrx");
  EXPECT_EQ(path.Right(100), path);
  EXPECT_EQ(path.Right(0), u"");
  EXPECT_EQ(path.Left(3), u"C:\\");
  EXPECT_EQ(path.Left(-1), u"");
  EXPECT_EQ(path.Mid(3, 5), u"Users");
}

TEST(CString, MakeUpperTouchesLettersOnly) {
  CString s(u"00-1a-2b-3c-4d-5e \u00e9\u00f7\u00ff");
  s.MakeUpper();
  EXPECT_EQ(s, u"00-1A-2B-3C-4D-5E \u00c9\u00f7\u0178");
}

TEST(CString, Utf8ConversionKeepsEveryScalarAndMarksLoneSurrogates) {
  const CString text = CString::FromUtf8("Ann \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(text.str(), u"Ann \u00e9 \u20ac \U0001F600");
  EXPECT_EQ(text.ToUtf8(), "Ann \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(CString(std::u16string(1, char16_t(0xD800))).ToUtf8(), "\xEF\xBF\xBD");
  EXPECT_EQ(CString::FromUtf8("a\xFF" "b").str(), u"a\uFFFDb");
  EXPECT_EQ(CString::FromUtf8("\xED\xA0\x80").str(), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

// Each maximal subpart of an ill-formed sequence is one U+FFFD, as in the Unicode
// Standard's table of examples; the edges of each well-formed range decode.
TEST(CString, Utf8IllFormedSequencesGiveOneReplacementPerMaximalSubpart) {
  struct Case {
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"\xF8\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // no lead byte beyond F4
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xFE\xFF", u"\uFFFD\uFFFD"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},  // overlong forms
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
      {"\x80", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},  // cut short: one replacement for the whole start
      {"\xE2\x82" "A", u"\uFFFDA"},
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xF0\x9F\x98" "A", u"\uFFFDA"},
      {"\xF0\x9F" "\xE2\x82\xAC", u"\uFFFD\u20AC"},
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(CString::FromUtf8(c.bytes).str(), c.text) << ToHexForTrace(c.bytes);
}

TEST(Exceptions, MessagesNameTheFileOrAnUnnamedOne) {
  CString msg;
  ASSERT_TRUE(CArchiveException(CArchiveException::endOfFile, {}).GetErrorMessage(msg));
  EXPECT_EQ(msg, u"An attempt was made to access an unnamed file past its end.");
  CArchiveException(CArchiveException::readOnly, u"/tmp/r.qrx").GetErrorMessage(msg);
  EXPECT_EQ(msg, u"An attempt was made to write to the reading /tmp/r.qrx.");
  CArchiveException(CArchiveException::writeOnly, {}).GetErrorMessage(msg);
  EXPECT_EQ(msg, u"An attempt was made to read from the writing an unnamed file.");
  CArchiveException(CArchiveException::genericException, {}).GetErrorMessage(msg);
  EXPECT_EQ(msg, u"An unknown error occurred while accessing an unnamed file.");
  CFileException(CFileException::diskFull, 28, u"/home/ann/ZEMRequest.qrx").GetErrorMessage(msg);
  EXPECT_EQ(msg, u"Disk full while accessing /home/ann/ZEMRequest.qrx.");
  EXPECT_STREQ(CFileException(CFileException::diskFull, 28, u"/x").what(), "Disk full while accessing /x.");
}

TEST(Registry, FindsRegisteredClassesByName) {
  static const CRuntimeClass probe = {"RegistryProbe", 3, nullptr, &CObject::classCObject};
  static const CClassRegistration registration(&probe);
  EXPECT_EQ(CRuntimeClass::FromName("RegistryProbe"), &probe);
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
  EXPECT_TRUE(probe.IsDerivedFrom(&CObject::classCObject));
}

TEST(Arrays, IndexErrorsRaiseInvalidArgument) {
  CArrayOf<CString> a;
  a.Add(u"x");
  EXPECT_EQ(a.GetAt(0), u"x");
  EXPECT_THROW(a.GetAt(1), CInvalidArgException);
  EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
  EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
  a.SetSize(3);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a.GetAt(0), u"x");
  EXPECT_EQ(a.GetAt(2), u"");
}

TEST(MessageBox, HandlerSeesEachTextAndType) {
  std::vector<std::pair<CString, UINT>> seen;
  {
    testsupport::ScopedMessageBoxHandler handler([&](const CString& text, UINT type, UINT) {
      seen.emplace_back(text, type);
      return IDOK;
    });
    AfxMessageBox(u"first");
    AfxMessageBox(u"second", MB_OK | MB_ICONWARNING);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(CString(u"first"), MB_OK));
  EXPECT_EQ(seen[1], std::make_pair(CString(u"second"), UINT{0x30}));
}

}  // namespace
