#include <gtest/gtest.h>

#include "history/history_csv.h"
#include "history/secret_scrub.h"
#include "history/stored_form.h"

namespace {

std::vector<BYTE> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// FIPS 180-4's examples and the one-block boundaries: 55 bytes fit the length in the
// block, 56 need a second one.
TEST(Sha256, KnownAnswers) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Sha256(Bytes(c.input))), c.digest) << c.input.size() << " bytes";
  }
}

TEST(UnitBytes, KeepEveryUnitLowByteFirst) {
  const CString text(std::u16string{u'A', 0x0000, 0xD800, 0xDC00, 0xDFFF, 0xFFFF});
  const std::vector<BYTE> bytes = UnitBytes(text);
  EXPECT_EQ(Hex(bytes), "41000000" "00d8" "00dc" "ffdf" "ffff");
  EXPECT_TRUE(TextOfUnitBytes(bytes) == text);
  EXPECT_TRUE(TextOfUnitBytes({}) == CString());
}

TEST(CsvCell, NeutralisesFormulasAndQuotesWhereNeeded) {
  struct Case {
    const char* text;
    const char* cell;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"=1+2", "'=1+2"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"'x", "''x"},
      {"a=b", "a=b"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
    std::vector<std::vector<std::string>> rows;
    std::size_t line = 0;
    ASSERT_TRUE(ParseCsv(CsvCell(c.text) + ",end\r\n", rows, line)) << c.text;
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(UnneutralisedCell(rows[0][0]), c.text);
  }
}

TEST(ParseCsv, RefusesWhatIsNoRfc4180Text) {
  struct Case {
    const char* csv;
    std::size_t line;
  };
  const Case cases[] = {
      {"a,\"b\r\n", 1},        // 1. a quote never closed
      {"a\r\nb\"c\r\n", 2},    // 2. a quote inside an unquoted cell, on line 2
      {"\"a\"b\r\n", 1},       // 3. something after the closing quote
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> rows;
    std::size_t line = 0;
    EXPECT_FALSE(ParseCsv(c.csv, rows, line)) << c.csv;
    EXPECT_EQ(line, c.line) << c.csv;
  }
}

TEST(IsoTime, WritesAndReadsMicrosecondsUtc) {
  struct Case {
    std::int64_t microseconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000000Z"},
      {1238840430000001, "2009-04-04T10:20:30.000001Z"},
      {951782400000000, "2000-02-29T00:00:00.000000Z"},
      {4102444799999999, "2099-12-31T23:59:59.999999Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsoTime(c.microseconds), c.text);
    std::int64_t back = -1;
    ASSERT_TRUE(ParseIsoTime(c.text, back)) << c.text;
    EXPECT_EQ(back, c.microseconds);
  }
  std::int64_t ignored = 0;
  for (const char* bad : {"2009-02-29T00:00:00.000000Z", "2009-04-04 10:20:30.000001Z", "2009-04-04T24:00:00.000000Z",
                          "2009-04-04T10:20:30Z"}) {
    EXPECT_FALSE(ParseIsoTime(bad, ignored)) << bad;
  }
}

TEST(SecretScrubber, FindsThePasswordInEveryFormOfTheConnectionString) {
  struct Case {
    const char* spec;
    const char* shown;  // a message quoting the connection string, as the scrubber leaves it
  };
  const Case cases[] = {
      {"postgresql://ann:Pw%21x@db.example/history", "postgresql://ann:********@db.example/history"},
      {"postgresql:///history?password=Pw!x&user=ann", "postgresql:///history?password=********&user=ann"},
      {"postgresql://ann:Pw!x@/h?bad=%zz", "postgresql://ann:********@/h?bad=%zz"},
      {"postgres://ann:Pw!x@host:99999999999/db", "postgres://ann:********@host:99999999999/db"},
  };
  for (const Case& c : cases) {
    const SecretScrubber scrubber = SecretScrubber::ForConnection(c.spec);
    std::string shown = scrubber.Scrub(c.spec);
    EXPECT_EQ(scrubber.Scrub(std::string(c.spec) + " Pw!x"), std::string(c.shown) + " ********") << c.spec;
    EXPECT_EQ(shown.find("Pw!x"), std::string::npos);
  }
}

}  // namespace
