#include "tools/record_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands out the given nonces in order and counts how many were asked for.
struct ScriptedNonces {
  std::vector<std::string> nonces;
  size_t asked = 0;
  NonceSource Source() {
    return [this] { return nonces.at(asked++); };
  }
};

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
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteText(c.text), c.expected) << c.what;
}

TEST(QuoteText, NonceFoundInTheOutputIsReplacedByTheNext) {
  struct Case {
    const char* what;
    CString text;
    std::vector<std::string> nonces;
    std::string expected;
    size_t asked;
  };
  const Case cases[] = {
      // 1. the first nonce stands in the text itself
      {"in the text", Widen("AAAA") + Units({0xD800}), {"AAAA", "BBBB"}, R"("AAAA\ud800")", 2},
      // 2. the text ends with half the nonce, which the placeholder completes
      {"across the placeholder", Widen("XY") + Units({0xDC01}), {"XYXY", "QQQQ"}, R"("XY\udc01")", 2},
      // 3. the nonce appears only in an escape that the dump makes
      {"in an escape", Units({0x01, 0xD800}), {"u0001", "ZZ"}, R"("\u0001\ud800")", 2},
      // 4. a placeholder's digits followed by text spell the nonce
      {"after the digits", Units({0xD800, u'A', u'B'}), {"00AB", "KKKK"}, R"("\ud800AB")", 2},
      // 5. no clash: the first nonce serves, even with no surrogate at all
      {"no clash", Widen("plain"), {"NONCE"}, R"("plain")", 1},
  };
  for (const Case& c : cases) {
    ScriptedNonces nonces{c.nonces};
    EXPECT_EQ(QuoteText(c.text, nonces.Source()), c.expected) << c.what;
    EXPECT_EQ(nonces.asked, c.asked) << c.what;
  }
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
  WriteRecordListing(text, tag, nullptr, RandomNonce, &missing);
  const std::string listing = text.str();
  EXPECT_EQ(listing.substr(listing.find("system description lines: 0\n")),
            "system description lines: 0\n"
            "missing processor serial: \"this processor offers none (AuthenticAMD)\"\n"
            "missing adapter address: \"no adapter with a hardware address\"\n");

  std::ostringstream json;
  WriteRecordJson(json, tag, nullptr, RandomNonce, &missing);
  const std::string object = json.str();
  EXPECT_EQ(object.substr(object.find(",\"company\"")),
            ",\"company\":\"\",\"missing\":[{\"item\":\"processor serial\",\"reason\":\"this processor offers none "
            "(AuthenticAMD)\"},{\"item\":\"adapter address\",\"reason\":\"no adapter with a hardware address\"}]}");

  // Nothing missing: an empty list; no list at all for a record read from a file.
  std::ostringstream none;
  const std::vector<MissingItem> nothing;
  WriteRecordJson(none, tag, nullptr, RandomNonce, &nothing);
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
  WriteRecordListing(text, tag, nullptr, RandomNonce, &missing, &choice);
  const std::string listing = text.str();
  EXPECT_EQ(listing.substr(listing.find("system description lines: 0\n")),
            "system description lines: 0\n"
            "adapter: \"enp3s0, wired, pci 0000:03:00.0, permanent address\"\n"
            "passed over: \"wlp2s0: wireless, after a wired one\"\n"
            "passed over: \"e\\u001b[2J: no hardware address\"\n"
            "missing processor serial: \"none\"\n");

  std::ostringstream json;
  WriteRecordJson(json, tag, nullptr, RandomNonce, &missing, &choice);
  const std::string object = json.str();
  EXPECT_EQ(object.substr(object.find(",\"company\"")),
            ",\"company\":\"\",\"adapter\":{\"name\":\"enp3s0\",\"reason\":\"wired, pci 0000:03:00.0, permanent "
            "address\",\"passed_over\":[{\"name\":\"wlp2s0\",\"reason\":\"wireless, after a wired one\"},{\"name\":"
            "\"e\\u001b[2J\",\"reason\":\"no hardware address\"}]},\"missing\":[{\"item\":\"processor serial\","
            "\"reason\":\"none\"}]}");

  // No link qualifies: the adapter is named as none, the links passed over still listed.
  const AdapterChoice none{"", "", {{"lo", "loopback"}}};
  std::ostringstream noneText;
  WriteRecordListing(noneText, tag, nullptr, RandomNonce, nullptr, &none);
  EXPECT_NE(noneText.str().find("system description lines: 0\nadapter: (none)\npassed over: \"lo: loopback\"\n"),
            std::string::npos)
      << noneText.str();
  std::ostringstream noneJson;
  WriteRecordJson(noneJson, tag, nullptr, RandomNonce, nullptr, &none);
  EXPECT_NE(noneJson.str().find(",\"adapter\":{\"name\":null,\"reason\":\"\",\"passed_over\":[{\"name\":\"lo\","
                                "\"reason\":\"loopback\"}]}}"),
            std::string::npos)
      << noneJson.str();
}

}  // namespace
