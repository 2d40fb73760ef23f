#include "reader/record_output.h"

#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "reader/json_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

CString Units(std::initializer_list<char16_t> units) { return CString(std::u16string(units)); }

TEST(QuoteText, KeepsEveryCodeUnit) {
  struct Case {
    const char* what;
    CString text;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", Units({}), R"("")"},
      {"zero unit", Units({u'a', 0, u'b'}), R"("a\u0000b")"},
      {"control characters", Units({0x01, 0x1F, u'\n', u'\t'}), R"("\u0001\u001f\n\t")"},
      {"quote and backslash", Units({u'"', u'\\'}), R"("\"\\")"},
      {"Latin-1 and the last BMP unit", Units({0xE9, 0xFFFF}), "\"\xC3\xA9\xEF\xBF\xBF\""},
      {"pair outside the basic plane", Units({0xD83D, 0xDE00}), "\"\xF0\x9F\x98\x80\""},
      {"lone high surrogate at the end", Units({u'x', 0xD800}), R"("x\ud800")"},
      {"lone low surrogate", Units({0xDC00, u'y'}), R"("\udc00y")"},
      {"high surrogate before a non-surrogate", Units({0xDBFF, u'A'}), R"("\udbffA")"},
      {"pair in the wrong order", Units({0xDC00, 0xD800}), R"("\udc00\ud800")"},
      {"lone high, then a pair", Units({0xD800, 0xD83D, 0xDE00}), "\"\\ud800\xF0\x9F\x98\x80\""},
      {"C1 controls, NEL and CSI among them", Units({0x80, 0x85, 0x9B, 0x9F}), R"("\u0080\u0085\u009b\u009f")"},
      {"line and paragraph separators", Units({u'a', 0x2028, 0x2029, u'b'}), R"("a\u2028\u2029b")"},
      {"DEL", Units({u'a', 0x7F, u'b'}), R"("a\u007fb")"},
      {"bidirectional controls", Units({0x202A, 0x202E, 0x2066, 0x2069}), R"("\u202a\u202e\u2066\u2069")"},
      {"no-break space, U+2027, U+202F and U+2065 stay raw", Units({0xA0, 0x2027, 0x202F, 0x2065}),
       "\"\xC2\xA0\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteText(c.text), c.expected) << c.what;
}

// Standard error's lines: every control, DEL, C1 and bidirectional control escaped, a
// line end too, and backslashes, so that no text reads like an escape; quotes and the
// separators as they are; lone surrogates escaped.
TEST(AppendJsonEscaped, TerminalLinesEscapeOnlyWhatSteersTheTerminal) {
  struct Case {
    const char* what;
    CString text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text", Widen("a/b c.qrx"), "a/b c.qrx"},
      {"controls, a line end among them", Units({0x1B, u'[', u'2', u'J', u'\n', u'\t', 0}),
       R"(\u001b[2J\u000a\u0009\u0000)"},
      {"DEL and C1", Units({0x7F, 0x80, 0x9B, 0x9F}), R"(\u007f\u0080\u009b\u009f)"},
      {"quotes stay", Widen("say \"\""), "say \"\""},
      {"a backslash, escaped where names may hold one", Widen("r\\udcff.qrx"),
       BackslashSeparatesFolders() ? R"(r\udcff.qrx)" : R"(r\\udcff.qrx)"},
      {"bidirectional controls", Units({u'a', 0x202E, 0x2067, u'b'}), R"(a\u202e\u2067b)"},
      {"separators and no-break space stay", Units({0x2028, 0x2029, 0xA0}), "\xE2\x80\xA8\xE2\x80\xA9\xC2\xA0"},
      {"a pair and lone surrogates", Units({0xD83D, 0xDE00, 0xDCFF, 0xD800}), "\xF0\x9F\x98\x80\\udcff\\ud800"},
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    AppendJsonEscaped(out, c.text.str(), JsonEscape::terminal);
    EXPECT_EQ(out, "kept:" + c.expected) << c.what;
  }
}

// A text longer than one piece of WriteQuoted, with a pair across the pieces' border.
TEST(WriteQuoted, LongTextJoinsToTheQuotedWhole) {
  std::u16string units(64 * 1024 - 1, u'a');
  units += {0xD83D, 0xDE00, u'"', 0x85};
  units += std::u16string(70000, u'b');
  std::ostringstream out;
  WriteQuoted(out, CString(units));
  EXPECT_EQ(out.str(), QuoteText(CString(units)));
  EXPECT_EQ(out.str().substr(64 * 1024 - 1, 13), "a\xF0\x9F\x98\x80\\\"\\u0085");
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every text of the record, each holding the unit: no line of either form may be
// split by it, nor a terminal steered.
TEST(RecordOutput, SeparatorsAndC1ControlsAreEscapedInBothForms) {
  for (const char16_t unit : {char16_t{0x85}, char16_t{0x9B}, char16_t{0x2028}, char16_t{0x2029}}) {
    const CString text = Units({u'a', unit, u'b'});
    MachineTag tag;
    tag.m_strCpuSerial = tag.m_strProcessor = tag.m_strMacAddress = tag.m_strVolumeSerial = text;
    tag.m_strName = tag.m_strCompany = text;
    tag.m_astrSystemInfo.Add(text);
    std::string raw;
    AppendUtf8(raw, unit);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
    const std::string file = "r.qrx";
    for (const std::string& out : {RecordJson(tag, &file), RecordListing(tag, &file)}) {
      EXPECT_EQ(out.find(raw), std::string::npos) << out;
      EXPECT_EQ(Occurrences(out, "\"a" + std::string(escape) + "b\""), 7u) << out;
    }
  }
}

// Names that are not UTF-8 keep each undecodable byte as \udcXX, so that no two names
// give the same text; a real U+FFFD in a name stays what it is.
TEST(DecodeFileName, KeepsEveryByteApart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string quoted;
  };
  const Case cases[] = {
      {"ASCII", "a/b.qrx", R"("a/b.qrx")"},
      {"well-formed UTF-8", "caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"a real U+FFFD", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"one byte that starts nothing", "r\xFF.qrx", R"("r\udcff.qrx")"},
      {"another such byte", "r\xFE.qrx", R"("r\udcfe.qrx")"},
      {"Latin-1 text", "Caf\xE9", R"("Caf\udce9")"},
      {"a sequence cut short", "\xE2\x82x", R"("\udce2\udc82x")"},
      {"a sequence cut by the end", "x\xF0\x9F\x98", R"("x\udcf0\udc9f\udc98")"},
      {"an overlong form", "\xC0\xAF", R"("\udcc0\udcaf")"},
      {"an encoded surrogate", "\xED\xA0\x80", R"("\udced\udca0\udc80")"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
      {"a lone continuation byte, then text", "\x80\xC3\xA9", "\"\\udc80\xC3\xA9\""},
      {"a byte that looks like C1 CSI", "\xC2\x9B", R"("\u009b")"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteText(DecodeFileName(c.bytes)), c.quoted) << c.what;
}

TEST(RecordJson, OneLineWithStoredValuesAndNullFile) {
  MachineTag tag;
  tag.m_nTagWord = -1;
  tag.m_bMacAddress = 2;
  tag.m_strName = Units({0xDFFF});
  const std::string json = RecordJson(tag, nullptr);
  EXPECT_EQ(json.find('\n'), std::string::npos);
  EXPECT_NE(json.find(R"("file":null)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("tag_word":-1)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("mac_address":{"flag":2,"text":""})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("name":"\udfff")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("lines":[])"), std::string::npos) << json;
}

}  // namespace

namespace {

TEST(MissingItems, FollowTheRecordInBothForms) {
  MachineTag tag;
  const std::vector<MissingItem> missing = {{"processor serial", u"this processor offers none (AuthenticAMD)"},
                                            {"adapter address", u"no adapter with a hardware address"}};
  std::ostringstream text;
  WriteRecordListing(text, tag, nullptr, &missing);
  const std::string listing = text.str();
  EXPECT_EQ(listing.substr(listing.find("system description lines: 0\n")),
            "system description lines: 0\n"
            "missing processor serial: \"this processor offers none (AuthenticAMD)\"\n"
            "missing adapter address: \"no adapter with a hardware address\"\n");

  std::ostringstream json;
  WriteRecordJson(json, tag, nullptr, &missing);
  const std::string object = json.str();
  EXPECT_EQ(object.substr(object.find(",\"company\"")),
            ",\"company\":\"\",\"missing\":[{\"item\":\"processor serial\",\"reason\":\"this processor offers none "
            "(AuthenticAMD)\"},{\"item\":\"adapter address\",\"reason\":\"no adapter with a hardware address\"}]}");

  // Nothing missing: an empty list; no list at all for a record read from a file.
  std::ostringstream none;
  const std::vector<MissingItem> nothing;
  WriteRecordJson(none, tag, nullptr, &nothing);
  EXPECT_NE(none.str().find(",\"missing\":[]}"), std::string::npos);
  EXPECT_EQ(RecordJson(tag, nullptr).find("missing"), std::string::npos);
}

// The adapter follows the items, before what is missing; a link name is the
// kernel's text and may hold control characters, so it goes quoted like every text.
TEST(AdapterChoice, FollowsTheItemsInBothForms) {
  MachineTag tag;
  const std::vector<MissingItem> missing = {{"processor serial", u"none"}};
  const AdapterChoice choice{"enp3s0",
                             "wired, pci 0000:03:00.0, permanent address",
                             {{"wlp2s0", "wireless, after a wired one"}, {"e\x1b[2J", "no hardware address"}}};
  std::ostringstream text;
  WriteRecordListing(text, tag, nullptr, &missing, &choice);
  const std::string listing = text.str();
  EXPECT_EQ(listing.substr(listing.find("system description lines: 0\n")),
            "system description lines: 0\n"
            "adapter: \"enp3s0, wired, pci 0000:03:00.0, permanent address\"\n"
            "passed over: \"wlp2s0: wireless, after a wired one\"\n"
            "passed over: \"e\\u001b[2J: no hardware address\"\n"
            "missing processor serial: \"none\"\n");

  std::ostringstream json;
  WriteRecordJson(json, tag, nullptr, &missing, &choice);
  const std::string object = json.str();
  EXPECT_EQ(object.substr(object.find(",\"company\"")),
            ",\"company\":\"\",\"adapter\":{\"name\":\"enp3s0\",\"reason\":\"wired, pci 0000:03:00.0, permanent "
            "address\",\"passed_over\":[{\"name\":\"wlp2s0\",\"reason\":\"wireless, after a wired one\"},{\"name\":"
            "\"e\\u001b[2J\",\"reason\":\"no hardware address\"}]},\"missing\":[{\"item\":\"processor serial\","
            "\"reason\":\"none\"}]}");

  // No link qualifies: the adapter is named as none, the links passed over still listed.
  const AdapterChoice none{"", "", {{"lo", "loopback"}}};
  std::ostringstream noneText;
  WriteRecordListing(noneText, tag, nullptr, nullptr, &none);
  EXPECT_NE(noneText.str().find("system description lines: 0\nadapter: (none)\npassed over: \"lo: loopback\"\n"),
            std::string::npos)
      << noneText.str();
  std::ostringstream noneJson;
  WriteRecordJson(noneJson, tag, nullptr, nullptr, &none);
  EXPECT_NE(noneJson.str().find(",\"adapter\":{\"name\":null,\"reason\":\"\",\"passed_over\":[{\"name\":\"lo\","
                                "\"reason\":\"loopback\"}]}}"),
            std::string::npos)
      << noneJson.str();
}

}  // namespace
