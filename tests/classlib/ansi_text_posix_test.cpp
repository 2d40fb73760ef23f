#include "classlib/ansi_text.h"
#include "classlib/exceptions.h"
#include "classlib/posix/iconv_descriptor_posix.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiText, WidensEachByteOfTheCodePage) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // zero bytes stay
      {"\x80", u"\u20AC"},                                    // the euro sign
      {"\xE9\xFF", u"\u00E9\u00FF"},
      {"\x9F", u"\u0178"},
      // Undefined in the page: the control character of the same value.
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
  };
  for (const auto& c : cases) EXPECT_EQ(WidenAnsiText(c.bytes), c.text) << c.bytes;
}

// 8-bit text needs the system's CP1252 conversion; where a conversion is missing
// that is what is reported, not a lack of memory.
TEST(AnsiText, AMissingConversionIsReportedAsMissing) {
  try {
    IconvDescriptor cd("UTF-16LE", "TALVENOR-NO-SUCH-PAGE");
    ADD_FAILURE() << "opened a conversion that does not exist";
  } catch (const CConversionException& e) {
    CString msg;
    ASSERT_TRUE(e.GetErrorMessage(msg));
    EXPECT_EQ(msg, CString(u"The conversion from code page TALVENOR-NO-SUCH-PAGE is not available."));
  }
  EXPECT_NO_THROW(IconvDescriptor("UTF-16LE", "CP1252"));
}

}  // namespace
